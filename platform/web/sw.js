// The page's service worker: after one visit the page plays with no network,
// and a phone can keep it on its home screen. The build writes in the files
// and the hash of their contents, so each build keeps a copy of its own.
'use strict';
const kBuild = '@QT_WEB_BUILD@';
// Another copy of the game on the same site, in a folder of its own, keeps
// caches of its own.
const kPrefix = 'quorvalent-tennis ' + self.registration.scope + ' ';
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

// The page's own files: the server first, asked whether they changed, so
// that a new build is the one played at once; the copy only when the server
// cannot be reached. Anything else the server holds is left alone.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  const scope = self.registration.scope;
  if (request.method !== 'GET' || !request.url.startsWith(scope)) return;
  const name = request.url.slice(scope.length).split(/[?#]/)[0];
  if (!kFiles.includes(name === '' ? './' : name)) return;
  // A navigation's redirect is the browser's to follow.
  event.respondWith(fetch(request.url, {cache: 'no-cache', credentials: 'same-origin',
                                        redirect: request.redirect})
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
