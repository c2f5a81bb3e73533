// The page's service worker: after one visit the page plays with no network,
// and a phone can keep it on its home screen. The build writes in the files
// and the hash of their contents, so each build keeps a copy of its own.
'use strict';
const kBuild = '@TENNIS_WEB_BUILD@';
// Another copy of the game on the same site, in a folder of its own, keeps
// caches of its own.
const kPrefix = 'quorvalent-tennis ' + self.registration.scope + ' ';
const kCache = kPrefix + kBuild;
// The game's own files carry its build in their address (game.js?build=...).
const kGame = '@TENNIS_WEB_GAME@';
const kFiles = ['./', @TENNIS_WEB_FILES@];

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
// that a new build is the one played at once; the copy when the server
// cannot be reached, or has not answered within kWait_ms (a weak signal, a
// portal that takes the connection and says nothing). A request is answered
// only with the copy of its own address, the build's query included, so a
// page never runs another build's game. Anything else the server holds is
// left alone.
const kWait_ms = 3000;
// Once a request has gone unanswered that long, the next ones take the copy
// at once, until the server answers again.
let networkLate = false;

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const scope = self.registration.scope;
  if (request.method !== 'GET' || !request.url.startsWith(scope)) return;
  const name = request.url.slice(scope.length).split(/[?#]/)[0];
  if (!kNames.includes(name === '' ? './' : name)) return;
  event.respondWith(answer(event, request));
});

const kNames = kFiles.map((f) => f.split('?')[0]);

async function answer(event, request) {
  // A navigation's redirect is the browser's to follow.
  const network = fetch(request.url, {cache: 'no-cache', credentials: 'same-origin',
                                      redirect: request.redirect});
  // Whenever the server answers, in time or late, the copy is brought up to date.
  event.waitUntil(network.then((response) => {
    networkLate = false;
    return keep(request, response.clone());
  }, () => {}));
  const late = new Promise((resolve) => setTimeout(resolve, networkLate ? 0 : kWait_ms, 'late'));
  let first = await Promise.race([network, late]).catch(() => null);
  if (first === 'late') {
    networkLate = true;
    first = null;
  }
  if (first !== null && first.ok) return first;
  const copy = await fromCopy(request);
  if (copy !== undefined) return copy;
  return first !== null ? first : network;  // nothing kept: the network's answer, when it comes
}

async function fromCopy(request) {
  const cache = await caches.open(kCache);
  const copy = await cache.match(request.url);
  if (copy !== undefined || request.mode !== 'navigate') return copy;
  // The page itself, whatever its query (?speed=N): it names its build's files.
  return cache.match('index.html');
}

// A file of the build's name never changes; the page is kept only while it
// names this build's game (a newer one comes with a service worker, and a
// copy, of its own); the rest as the server has it now.
async function keep(request, response) {
  if (!response.ok || response.type !== 'basic' || request.url.includes('?build=')) return;
  if (request.mode === 'navigate' || /\/(index\.html)?$/.test(new URL(request.url).pathname)) {
    if (!(await response.clone().text()).includes('game.js?build=' + kGame)) return;
  }
  const cache = await caches.open(kCache);
  await cache.put(request.url, response);
}
