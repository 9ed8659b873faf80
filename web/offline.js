// The page's script: the service worker, which keeps the page offline.

// Offline once visited: the service worker keeps this build's files (sw.js).
if ("serviceWorker" in navigator && /^https?:$/.test(location.protocol)) {
  // A page the worker already keeps asks for a new build, which then replaces the kept files.
  const kept = navigator.serviceWorker.controller !== null;
  navigator.serviceWorker.register("sw.js").then((r) => kept && r.update())
    .catch((e) => console.warn("no offline copy: " + e));
}
