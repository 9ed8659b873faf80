// The page's service worker: after one visit the page opens and runs with
// the network off, or with a network that does not answer. scripts/web.sh
// writes the build's name (a hash of its files) and each file's SHA-256 into
// this script, so that every build is a new worker with a cache of its own,
// and the old cache goes once the new one is complete.
//
// Online, every file comes from the network (a new build is never hidden
// behind an old copy); the cache answers when the network cannot, or has
// not answered within LATE_MS, and then answers for the page's other files too.
"use strict";
const BUILD = "@BUILD@";
const FILES = {@FILES@};
const PAGE = "index.html";
const LATE_MS = 3000;
// One cache a folder and build: builds in other folders of the site keep theirs.
const KEPT = "ondrivex " + self.registration.scope + " ";
const CACHE = KEPT + BUILD;

async function sha256(response) {
  const digest = await crypto.subtle.digest("SHA-256", await response.clone().arrayBuffer());
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
}

// A file of this build: the copy the browser already has where it is this
// build's (the page just loaded it, perhaps as the folder's address: a first
// visit fetches nothing twice), else fresh from the server.
async function fetchKept(file) {
  const tries = [[file, "force-cache"], [file, "reload"]];
  if (file === PAGE) tries.unshift(["./", "force-cache"]);
  for (const [address, cache] of tries) {
    const response = await fetch(new Request(address, { cache }));
    if (response.ok && await sha256(response) === FILES[file]) return response;
  }
  throw new Error(file + " is not the file of build " + BUILD);
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await Promise.all(Object.keys(FILES).map(async (file) => cache.put(file, await fetchKept(file))));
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

// The kept copy of a request: the page with any query (a share link, a
// scripted run) is the same file, and so is the folder's address.
async function keptCopy(request) {
  const cache = await caches.open(CACHE);
  return await cache.match(request, { ignoreSearch: true }) ||
         (request.mode === "navigate" ? await cache.match(PAGE) : undefined);
}

// The network's answer; the kept copy when there is none, or none within LATE_MS.
async function networkOrKept(request) {
  // Revalidated, so that no HTTP cache keeps an old build either.
  const network = fetch(new Request(request, { cache: "no-cache" }));
  let timer = 0;
  const late = new Promise((resolve) => { timer = setTimeout(resolve, LATE_MS); })
    .then(() => keptCopy(request)).then((hit) => hit ? { hit } : network);
  try {
    const answer = await Promise.race([network, late]);
    return answer.hit ? { response: answer.hit, kept: true } : { response: answer, kept: false };
  } catch (offline) {
    const hit = await keptCopy(request);
    if (hit) return { response: hit, kept: true };
    throw offline;
  } finally {
    clearTimeout(timer);
  }
}

// The page's script and its WebAssembly belong together: a page of this
// build may have its files from the cache, a page of another (newer) build
// has them from the network only. By page, whether it is this build's.
const pages = new Map();

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === "navigate") {
    event.respondWith(networkOrKept(request).then(({ response, kept }) => {
      const id = event.resultingClientId;
      if (id) {
        if (pages.size >= 64) pages.delete(pages.keys().next().value);  // the oldest page's
        pages.set(id, kept ? Promise.resolve("kept") : sha256(response)
          .then((hash) => (hash === FILES[PAGE] ? "same" : "other"), () => "other"));
      }
      return response;
    }));
    return;
  }
  event.respondWith((async () => {
    const page = await (pages.get(event.clientId) || "unknown");
    if (page === "kept") return await keptCopy(request) || fetch(request);  // the build it came with
    if (page === "other") return fetch(request);
    return (await networkOrKept(request)).response;
  })());
});
