// The site's service worker: keeps every file of one build in one cache, named by the
// build's content, and answers the page from it, whatever the network does. Installing
// fetches each file and keeps the build only if every file arrived exactly as built (size
// and SHA-256); a new build (a new sw.js, which the browser looks for as the page is opened)
// fills a new cache, takes over, and deletes the old build's, so the page opened after that
// is the new build. A request for a file of the kept build is answered from the cache (the
// whole build is there, so the page never waits on the network and never mixes two builds);
// anything else goes to the network. A cache that is gone or lacks files (site data cleared,
// storage evicted) is filled again when the site is next opened with the network there, and
// until then the network answers.
'use strict';

// The build's files, written by the build (web/service_worker.mjs):
// { cache: 'varlo-<content hash>', files: [{ name, size, sha256 }] }.
const BUILD = SITE_BUILD;

// Two copies of the site on one host keep caches of their own.
const CACHE = `${BUILD.cache} ${self.registration.scope}`;
const OURS = /^varlo-[0-9a-f]+ /;
const KEPT = new Set(BUILD.files.map((file) => file.name));
const ENTRY = 'index.html';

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
  const path = new URL(request.url).pathname.slice(new URL(self.registration.scope).pathname.length);
  const name = request.mode === 'navigate' && (path === '' || path === ENTRY) ? ENTRY : path;
  if (!KEPT.has(name)) return;
  if (request.mode === 'navigate') event.waitUntil(refillIfNeeded());
  event.respondWith((async () => (await caches.match(name, { cacheName: CACHE })) ?? fetch(request))());
});

// Fills the cache again when it is gone or lacks files; one fill at a time.
let refilling = null;
async function refillIfNeeded() {
  if (refilling) return refilling;
  const whole = (await caches.has(CACHE)) && (await (await caches.open(CACHE)).keys()).length === KEPT.size;
  if (whole) return null;
  refilling = fill().catch((error) => console.debug('varlo: the kept copy was not filled again:', error))
    .finally(() => { refilling = null; });
  return refilling;
}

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
