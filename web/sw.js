// The service worker: keeps a copy of the page and its build so the game plays without a network.
// Online, every request goes to the network first (a new build is picked up at once) and the copy is
// refreshed; offline, the copy answers.
'use strict';
const CACHE = 'brimstack-v1';
const FILES = ['./', 'index.html', 'brimstack-page.js', 'brimstack.js', 'brimstack.wasm', 'brimstack.data',
  'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', event => {
  event.waitUntil(caches.open(CACHE).then(cache => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
    .then(keys => Promise.all(keys.filter(k => k !== CACHE).map(k => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin)
    return;
  event.respondWith(fetch(request).then(response => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then(cache => cache.put(request, copy));
    }
    return response;
  }).catch(() => caches.match(request, { ignoreSearch: true })));
});
