// The page's script in its head, before the rest is read: what only a page
// from a server asks for (opened from the disk, file://, the browser refuses
// both, each with an error in the console): the WebAssembly, fetched while
// the page is read (start.js's program compiles it as it arrives), and the
// web app's manifest.
if (location.protocol !== "file:") {
  const link = (rel, href, as) => {
    const l = document.createElement("link");
    l.rel = rel; l.href = href;
    if (as) { l.as = as; l.crossOrigin = "anonymous"; }
    document.head.append(l);
  };
  link("preload", "ondrivex.wasm", "fetch");
  link("manifest", "manifest.webmanifest");
}
