// The page's script: its core. The page (W x H), the canvas and its fit, the
// script API (window.ondrivex, docs/web.md), the address's fields, and the
// two ways the page speaks: say (the live region) and tell (shown a while).

const $ = (id) => document.getElementById(id);
const canvas = $("scope"), screen = $("screen");
const W = 640, H = 350;
const picture = pictureOn(canvas, W, H);
const image = new ImageData(W, H);  // the exact page, for screenshots
let running = false;
let lastError = "";

// What tests and scripts read: see docs/web.md ("The script API").
const api = window.ondrivex = {
  exitCode: null, output: "", frame: 0, failure: null,
  screenshot: () => Promise.resolve(pngOf(image)),
  renderer: picture.kind,  // how the screen is drawn: "webgl", or "2d" where WebGL is missing
  loseContext: (ms) => picture.lose(ms),  // WebGL: the context lost, and back after ms (for tests)
  // What the screen draws from: the page, or its afterglow (640 x 350).
  pictureSource: () => Promise.resolve(pngOf(glow.on() ? glow.picture : image)),
  // A key script token, as a panel button types it; none while a shared run replays.
  type: (token) => {
    if (running && !share.replaying(api.frame + 1)) Module.ccall("ondrivex_type", "number", ["string"], [token]);
  },
};

// The picture at 4:3, as large as fits, on whole device pixels.
function fit() {
  const r = screen.getBoundingClientRect();
  const dpr = window.devicePixelRatio || 1;
  let w = r.width, h = w * 3 / 4;
  if (h > r.height) { h = r.height; w = h * 4 / 3; }
  w = Math.floor(w * dpr) / dpr; h = Math.floor(h * dpr) / dpr;
  canvas.style.width = w + "px"; canvas.style.height = h + "px";
  canvas.style.left = Math.round((r.width - w) / 2 * dpr) / dpr + "px";
  canvas.style.top = Math.round((r.height - h) / 2 * dpr) / dpr + "px";
  picture.size(Math.round(w * dpr), Math.round(h * dpr));
  picture.redraw();
  canvas.classList.add("placed");
}

// The query, read raw: "+" is the plus key, a space (%20) separates tokens.
const fields = location.search.slice(1).split("&").filter((part) => part !== "").map((part) => {
  const eq = part.indexOf("=");
  const text = (s) => { try { return decodeURIComponent(s); } catch (e) { return s; } };
  return { name: text(eq < 0 ? part : part.slice(0, eq)), value: eq < 0 ? "" : text(part.slice(eq + 1)), part };
});
const field = (name) => fields.find((f) => f.name === name);
// This page's address without one field.
function without(name) {
  const rest = fields.filter((f) => f.name !== name).map((f) => f.part).join("&");
  return rest ? "?" + rest : location.pathname.split("/").pop() || "./";
}

const say = (text) => { $("say").textContent = text; };
// Said, and shown for a while over the foot of the picture: what happened
// that a person should know of (a failure, a saved file).
let toldTimer = 0;
const tell = api.tell = (text) => {
  say(text);
  $("told").textContent = text;
  $("told").hidden = false;
  clearTimeout(toldTimer);
  toldTimer = setTimeout(() => { $("told").hidden = true; }, 8000);
};
