// The page's service worker: after one visit the page opens and runs with
// the network off. scripts/web.sh writes the build's name (a hash of its
// files) and the list of its files into this script, so that every build
// is a new worker with a cache of its own, and the old cache goes once the
// new one is complete.
//
// Online, every file comes from the network (a new build is never hidden
// behind an old copy); the cache answers only when the network cannot.
"use strict";
const BUILD = "@BUILD@";
const FILES = [@FILES@];
// One cache a folder and build: builds in other folders of the site keep theirs.
const KEPT = "ondrivex " + self.registration.scope + " ";
const CACHE = KEPT + BUILD;

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Fresh from the server, not from the browser's HTTP cache.
    await cache.addAll(FILES.map((f) => new Request(f, { cache: "reload" })));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(KEPT) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    try {
      // Revalidated, so that no HTTP cache keeps an old build either.
      return await fetch(new Request(request, { cache: "no-cache" }));
    } catch (offline) {
      const cache = await caches.open(CACHE);
      // The page with any query (a share link, a scripted run) is the same file.
      const hit = await cache.match(request, { ignoreSearch: true }) ||
                  (request.mode === "navigate" ? await cache.match("./") : undefined);
      if (hit) return hit;
      throw offline;
    }
  })());
});
