// The page's service worker: keeps this build's files so that the page starts without a
// network, and drops the files of earlier builds once this one is in charge.
'use strict';

const cacheName = 'biorhythm-@BUILD_ID@';
const files = ['./', @CACHED_FILES@];

self.addEventListener('install', (event) => {
  // Fetched through the browser's own cache: what the page has just loaded is only revalidated.
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(files.map((file) => new Request(file, { cache: 'no-cache' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith('biorhythm-') && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// This build's files from its cache; anything else (and everything, should the cache be gone)
// from the network.
self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((cached) => cached || fetch(request)));
});
