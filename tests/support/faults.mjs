// A static server for the browser tests that fails on purpose: each path of the site can be
// answered by a fault instead of its file (a status, a transfer cut short, a server that
// never answers or stops after the headers, a slow one, other bytes, a captive portal's
// page), or every path at once ('*'); every response can carry extra headers (a security
// policy, say), and the bytes sent are counted per path. A site may be served from several
// folders, the first that has a file serving it (one build's files uploaded over another's),
// and what it serves can change while it runs, at the same address.
//
//   const site = await serveFaults(SITE, { 'tune.mid': cut(1000), 'varlo.wasm': status(404) },
//                                  { headers: { 'Content-Security-Policy': "default-src 'self'" } });
//   ... site.url, site.sent('tune.mid') ...; site.change({ faults: { '*': stall() } }); site.close();
//
// Paths are the site's files by their plain names (varlo.wasm), which stand for the names
// the served index.html gives them (varlo.<hash>.wasm), or by the names served.
import { existsSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { listen, staticFiles } from '../../web/serve.mjs';
import { siteNames } from '../../web/site.mjs';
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

// Sends the headers of the whole file, then nothing more (a connection that stalls in the
// middle: "lie-fi").
export const stallAfterHeaders = () => (request, response, file) => {
  response.writeHead(200, { 'Content-Length': file.length });
  response.flushHeaders();
};

// A captive portal: every request answered with its sign-in page.
export const portal = () => bytes(Buffer.from('<!DOCTYPE html><title>Sign in</title><p>Sign in to use this network.</p>'),
  { type: 'text/html; charset=utf-8' });

// Holds every request until release() (then answers with the file): a part of the site that
// has not arrived yet. The fault is `held.fault`.
export function held() {
  const waiting = [];
  let released = false;
  const send = (response, file) => {
    response.writeHead(200, { 'Content-Length': file.length });
    response.end(file);
  };
  return {
    fault: (request, response, file) => (released ? send(response, file) : waiting.push(() => send(response, file))),
    release() {
      released = true;
      for (const answer of waiting.splice(0)) answer();
    },
  };
}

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

// Serves `folder` (or the first of several folders that has each file) with `faults` (site
// path without the leading slash, or '*' for every path: fault) and `headers` on every
// response. Resolves to { url, sent(path), requests(path), served, change({ folder, faults }),
// close() }; `served` lists the paths of the files sent, in order; change serves
// `folder` (the same when not given) with `faults` (none when not given) from then on.
export async function serveFaults(folder, faults = {}, { headers = {} } = {}) {
  let folders;
  let names; // plain name: the name served
  let byPath;
  const change = (to) => {
    folders = [to.folder ?? folders].flat();
    const entry = folders.find((f) => existsSync(join(f, 'index.html')));
    names = entry ? siteNames(entry) : {};
    byPath = Object.fromEntries(Object.entries(to.faults ?? {}).map(([path, fault]) => [names[path] ?? path, fault]));
  };
  change({ folder, faults });
  const served = [];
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
    const file = path === '' || path.endsWith('/') ? `${path}index.html` : path;
    const from = folders.find((f) => existsSync(join(f, file))) ?? folders[0];
    const fault = byPath[path] ?? byPath['*'];
    if (!fault) {
      served.push(file);
      return staticFiles(from)(request, response);
    }
    // A fault may start as the file does; a missing file reads as no bytes.
    readFile(join(from, file)).catch(() => Buffer.alloc(0)).then((bytes) => fault(request, response, bytes));
  });
  await listen(server);
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    sent: (path) => sent.get(names[path] ?? path) ?? 0,
    requests: (path) => asked.get(names[path] ?? path) ?? 0,
    served,
    change,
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
