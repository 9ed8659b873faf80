// The page's script: the front panel. Its settings beside the knobs' names,
// the keyboard's keys to the program, the buttons that type a key (held,
// they repeat), and the PICTURE group's buttons that are the page's own.
// A PICTURE button with more to it (rec, share, sound) has its own part.

const keysOff = () => {
  for (const b of document.querySelectorAll("button[data-key], #record")) b.disabled = true;
};
// Every button's tooltip: its name, and its key where it has one.
const KEY_NAMES = { ArrowUp: "\u2191", ArrowDown: "\u2193", ArrowLeft: "\u2190", ArrowRight: "\u2192",
                    Escape: "Esc", Plus: "+" };
function tooltip(b) {
  const key = b.getAttribute("aria-keyshortcuts");
  b.title = (b.getAttribute("aria-label") || b.textContent) + (key ? " (key " + (KEY_NAMES[key] || key) + ")" : "");
}
for (const b of document.querySelectorAll("button")) tooltip(b);

// The front panel's settings, shown beside their names as keys act, as a
// scope's knobs show where they are: the gains in pixels a unit, the
// frequency factor, the sweep step and the phase drift a frame in degrees.
const DEGREE = Math.PI / 180;
const number = (v) => String(Math.round(v * 100) / 100);
function settings(sy, sx, freq, fs, speed) {
  $("v-vertical").textContent = number(sy);
  $("v-horizontal").textContent = number(sx);
  $("v-frequency").textContent = "\u00d7" + number(freq);
  $("v-sweep").textContent = fs + "\u00b0";
  $("v-drift").textContent = number(speed / DEGREE) + "\u00b0";
}


// Keys: what the PC would have read, except Tab (focus moves) and Enter
// or Space on a focused button or link, which press it.
function forThePage(e) {
  if (e.key === "Tab" || $("help").open || $("share-box").open) return true;
  const pressable = e.target instanceof Element && e.target.closest("button, a");
  return pressable && (e.key === "Enter" || e.key === " ");
}
let tabbing = false;
window.addEventListener("keydown", (e) => { tabbing = e.key === "Tab"; }, true);
window.addEventListener("pointerdown", () => { tabbing = false; }, true);
canvas.addEventListener("focus", () => canvas.classList.toggle("ring", tabbing));
canvas.addEventListener("blur", () => canvas.classList.remove("ring"));
// The program decides what a key types and whether the browser may act on
// it too (displays/web/web_keys.cpp); the page keeps Tab and its buttons' keys.
window.addEventListener("keydown", (e) => {
  if (forThePage(e) || !running || share.replaying(api.frame + 1)) return;  // a replay plays alone
  const held = (e.altKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.metaKey ? 4 : 0) | (e.shiftKey ? 8 : 0);
  if (Module.ccall("ondrivex_key_down", "number", ["string", "string", "number"], [e.key, e.code, held])) {
    e.preventDefault();  // the keys it uses do not scroll the page
  }
});

// A panel button acts when pressed and, held, repeats like a held key.
const REPEAT_DELAY = 500, REPEAT_EVERY = 40;  // ms: a keyboard's usual delay and 25 a second
let held = null;
function release() {
  if (!held) return;
  clearTimeout(held.timer);
  held.button.classList.remove("down");
  held = null;
}
for (const b of document.querySelectorAll("button[data-key]")) {
  b.addEventListener("pointerdown", (e) => {
    if (e.button !== 0) return;
    release();
    api.type(b.dataset.key);
    b.classList.add("down");
    try { b.setPointerCapture(e.pointerId); } catch (err) { /* released already */ }
    const again = () => { api.type(b.dataset.key); held.timer = setTimeout(again, REPEAT_EVERY); };
    held = { button: b, timer: setTimeout(again, REPEAT_DELAY) };
  });
  for (const kind of ["pointerup", "pointercancel", "lostpointercapture"]) b.addEventListener(kind, release);
  b.addEventListener("click", (e) => { if (e.detail === 0) api.type(b.dataset.key); });  // Enter, Space
  b.addEventListener("contextmenu", (e) => e.preventDefault());  // a long press is a held key
}
window.addEventListener("blur", release);


// PNG: the picture as shown (640 x 480, as --as-shown and F12 write it).
api.shownPng = () => pngOf(picture.shown(image, 640, 480));
$("png").addEventListener("click", () => {
  const a = document.createElement("a");
  a.href = api.shownPng(); a.download = api.pngName = dated(".png"); a.click();
});
// Full screen is the whole page, so the panel stays on a phone.
const root = document.documentElement;
const full = $("full");
if (!(document.fullscreenEnabled || document.webkitFullscreenEnabled)) full.hidden = true;
full.addEventListener("click", () => {
  if (document.fullscreenElement || document.webkitFullscreenElement) {
    (document.exitFullscreen || document.webkitExitFullscreen).call(document);
  } else {
    const p = (root.requestFullscreen || root.webkitRequestFullscreen).call(root);
    if (p && p.catch) p.catch(() => {});
  }
});
const fullChanged = () => {
  const on = !!(document.fullscreenElement || document.webkitFullscreenElement);
  full.setAttribute("aria-pressed", String(on));
  full.textContent = on ? "exit full" : "full";
};
document.addEventListener("fullscreenchange", fullChanged);
document.addEventListener("webkitfullscreenchange", fullChanged);
$("help-open").addEventListener("click", () => $("help").showModal());
// On the narrowest screens the PICTURE group and the knobs take turns.
$("fold").addEventListener("click", () => {
  const open = document.body.classList.toggle("unfolded");
  $("fold").setAttribute("aria-expanded", String(open));
  $("fold").textContent = open ? "knobs" : "picture";
});
if (window.matchMedia("(prefers-reduced-motion: reduce)").matches) $("help-motion").hidden = false;
else $("help-motion").hidden = true;
