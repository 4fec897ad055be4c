// Serves a folder of static files on 127.0.0.1, for trying the site and for the browser
// tests:  node web/serve.mjs FOLDER [PORT]   (PORT 0 picks a free one; the URL is printed).
// Any static host serves the site the same way: it needs no headers of its own. The files
// named by their content never change, so browsers are told to keep them for a year without
// asking again; the others (index.html, sw.js, the manifest) to ask each time.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { CONTENT_NAMED } from './site.mjs';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.mid': 'audio/midi',
  '.sf2': 'application/octet-stream',
  '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png',
};

// Answers a request with the file of `folder` its path names (index.html for a folder).
export function staticFiles(folder) {
  const root = normalize(folder + sep);
  return async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(root)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': TYPES[extname(file)] ?? 'application/octet-stream',
        'Cache-Control': CONTENT_NAMED.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  };
}

// Starts serving `folder`; resolves to the server, listening.
export function serve(folder, port = 0) {
  return listen(createServer(staticFiles(folder)), port);
}

export function listen(server, port = 0) {
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [folder, port = '8000'] = process.argv.slice(2);
  const server = await serve(folder, Number(port));
  console.log(`Serving ${folder} at http://127.0.0.1:${server.address().port}/ (Ctrl+C to stop)`);
}
