// The site's service worker: keeps every file of one build in one cache, named by the
// build's content, and serves the site from it when the network is gone. Installing fetches
// each file and keeps the build only if every file arrived exactly as built (size and
// SHA-256); a new build (a new sw.js) fills a new cache, takes over, and deletes the old
// build's. With the network there, every request goes to the network, so the site's own
// answers, errors included, are what the page sees.
'use strict';

// The build's files, written by the build (web/service_worker.mjs):
// { cache: 'varlo-<content hash>', files: [{ name, size, sha256 }] }.
const BUILD = SITE_BUILD;

// Two copies of the site on one host keep caches of their own.
const CACHE = `${BUILD.cache} ${self.registration.scope}`;
const OURS = /^varlo-[0-9a-f]+ /;

self.addEventListener('install', (event) => {
  event.waitUntil(fill().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (OURS.test(name) && name.endsWith(` ${self.registration.scope}`) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || !request.url.startsWith(self.registration.scope)) return;
  event.respondWith(fetch(request).catch(async (offline) => {
    const url = new URL(request.url);
    const kept = await caches.match(url.pathname.endsWith('/') ? new URL('index.html', url).href : request,
      { cacheName: CACHE, ignoreSearch: true });
    if (kept) return kept;
    throw offline;
  }));
});

// Fetches every file of the build, then keeps them all; any file that does not arrive as
// built fails the install, and the build before (if any) stays.
async function fill() {
  const responses = await Promise.all(BUILD.files.map(fetchExact));
  const cache = await caches.open(CACHE);
  await Promise.all(BUILD.files.map((file, i) => cache.put(file.name, responses[i])));
}

// The file as built, or an error. A transfer longer than the file is stopped at the first
// byte too many.
async function fetchExact(file) {
  const stop = new AbortController();
  const response = await fetch(file.name, { cache: 'no-cache', signal: stop.signal });
  // An encoded transfer (gzip, say) announces the encoded length.
  const announced = response.headers.has('Content-Encoding') ? null : response.headers.get('Content-Length');
  if (!response.ok || (announced !== null && Number(announced) !== file.size)) {
    stop.abort();
    throw new Error(`${file.name}: ${response.status}, ${announced} bytes announced, ${file.size} built`);
  }
  const bytes = new Uint8Array(file.size);
  let length = 0;
  const reader = response.body.getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    if (length + value.length > file.size) {
      stop.abort();
      throw new Error(`${file.name}: longer than the ${file.size} bytes built`);
    }
    bytes.set(value, length);
    length += value.length;
  }
  const digest = [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))]
    .map((b) => b.toString(16).padStart(2, '0')).join('');
  if (length !== file.size || digest !== file.sha256) throw new Error(`${file.name}: not the file built`);
  const type = response.headers.get('Content-Type');
  return new Response(bytes, { headers: type ? { 'Content-Type': type } : {} });
}
