// The page's service worker: after one visit the page plays with no network,
// and a phone can keep it on its home screen. The build writes in the files
// and the hash of their contents, so each build keeps a copy of its own.
'use strict';
const kBuild = '@QT_WEB_BUILD@';
const kPrefix = 'quorvalent-tennis-';
const kCache = kPrefix + kBuild;
const kFiles = ['./', @QT_WEB_FILES@];

// The copy is taken from the server itself, past the browser's HTTP cache,
// all of it or nothing.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(kCache)
                      .then((cache) => cache.addAll(kFiles.map((f) => new Request(f, {cache: 'reload'}))))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
                      .then((names) => Promise.all(names.filter((n) => n.startsWith(kPrefix) && n !== kCache)
                                                       .map((n) => caches.delete(n))))
                      .then(() => self.clients.claim()));
});

// The server first, asked whether its files changed, so that a new build is
// the one played at once; the copy only when the server cannot be reached.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
  event.respondWith(fetch(request.url, {cache: 'no-cache', credentials: 'same-origin'})
                        .catch((failure) => fromCopy(request).then((copy) => {
                          if (copy === undefined) throw failure;
                          return copy;
                        })));
});

async function fromCopy(request) {
  const cache = await caches.open(kCache);
  const copy = await cache.match(request, {ignoreSearch: true});
  if (copy !== undefined || request.mode !== 'navigate') return copy;
  return cache.match('index.html');
}
