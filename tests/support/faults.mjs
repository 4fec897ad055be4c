// A static server for the browser tests that fails on purpose: each path of the site can be
// answered by a fault instead of its file (a status, a transfer cut short, a server that
// never answers, a slow one, other bytes), every response can carry extra headers (a
// security policy, say), and the bytes sent are counted per path.
//
//   const site = await serveFaults(SITE, { 'tune.mid': cut(1000), 'varlo.wasm': status(404) },
//                                  { headers: { 'Content-Security-Policy': "default-src 'self'" } });
//   ... site.url, site.sent('tune.mid') ...; site.close();
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { listen, staticFiles } from '../../web/serve.mjs';
import { launchBrowser } from './browser.mjs';

// Answers with `code` and no body.
export const status = (code) => (request, response) => response.writeHead(code).end();

// Announces the whole file, sends its first `bytes` and breaks the connection.
export const cut = (bytes) => (request, response, file) => {
  response.writeHead(200, { 'Content-Length': file.length });
  response.write(file.subarray(0, bytes), () => response.destroy());
};

// Never answers (the connection stays open until the server closes).
export const stall = () => () => {};

// Sends the file at `bytesPerSecond`, in tenths of a second.
export const slow = (bytesPerSecond) => (request, response, file) => {
  response.writeHead(200, { 'Content-Length': file.length });
  const chunk = Math.max(1, Math.round(bytesPerSecond / 10));
  let at = 0;
  const timer = setInterval(() => {
    if (response.destroyed || at >= file.length) {
      clearInterval(timer);
      response.end();
      return;
    }
    response.write(file.subarray(at, at + chunk));
    at += chunk;
  }, 100);
};

// Sends `body` (bytes) in place of the file; `announce` false leaves the length unsaid
// (chunked transfer).
export const bytes = (body, { type = 'application/octet-stream', announce = true } = {}) => (request, response) => {
  response.writeHead(200, { 'Content-Type': type, ...(announce ? { 'Content-Length': body.length } : {}) });
  response.end(body);
};

// Sends `size` bytes that start as the file does, as fast as the client takes them, with
// or without announcing the length.
export const huge = (size, { announce = true } = {}) => (request, response, file) => {
  response.writeHead(200, announce ? { 'Content-Length': size } : {});
  const block = Buffer.alloc(64 * 1024);
  file.copy(block);
  let left = size;
  const more = () => {
    while (left > 0 && !response.destroyed) {
      const part = block.subarray(0, Math.min(block.length, left));
      left -= part.length;
      if (!response.write(part)) return void response.once('drain', more);
    }
    response.end();
  };
  more();
};

// Serves `folder` with `faults` (site path without the leading slash: fault) and `headers`
// on every response. Resolves to { url, sent(path), requests(path), close() }.
export async function serveFaults(folder, faults = {}, { headers = {} } = {}) {
  const files = staticFiles(folder);
  const sent = new Map();
  const asked = new Map();
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname).replace(/^\//, '');
    asked.set(path, (asked.get(path) ?? 0) + 1);
    const write = response.write.bind(response);
    const end = response.end.bind(response);
    const count = (chunk) => { if (chunk && typeof chunk !== 'function') sent.set(path, (sent.get(path) ?? 0) + chunk.length); };
    response.write = (chunk, ...rest) => { count(chunk); return write(chunk, ...rest); };
    response.end = (chunk, ...rest) => { count(chunk); return end(chunk, ...rest); };
    for (const [name, value] of Object.entries(headers)) response.setHeader(name, value);
    const fault = faults[path];
    if (!fault) return files(request, response);
    // A fault may start as the file does; a missing file reads as no bytes.
    readFile(join(folder, path)).catch(() => Buffer.alloc(0)).then((file) => fault(request, response, file));
  });
  await listen(server);
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    sent: (path) => sent.get(path) ?? 0,
    requests: (path) => asked.get(path) ?? 0,
    close() {
      server.closeAllConnections();
      server.close();
    },
  };
}

// For a test file: before its tests, the site in `folder` served by a fault server of its
// own and a browser launched; after them, both closed. Returns the object that holds them
// then, as `site` and `browser`.
export function servedWithBrowser(folder) {
  const shared = { site: null, browser: null };
  before(async () => {
    shared.site = await serveFaults(folder);
    shared.browser = await launchBrowser();
  });
  after(async () => {
    await shared.browser?.close();
    shared.site?.close();
  });
  return shared;
}
