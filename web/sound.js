// The page's Sound button: the trace as stereo sound with Web Audio (left X,
// right Y), the same signal as the program's --wav. The program walks each
// shown page's path into samples (displays/web/web.cpp, while the sound is
// on) and hands them here; an audio worklet plays whole walks on the audio
// clock, the newest one each time the last has ended, and repeats the last
// when a page is late, so a slow frame never falls silent. Browsers start
// sound only from a press, so it starts at the button's first.
// Joined to the program's script (emscripten's --pre-js), after the page's own.
(() => {
  const api = window.ondrivex;
  const button = document.getElementById("sound");
  if (!api || !button) return;
  // A page that does not start (a bad query) has no program to play.
  if (!Module.ondrivex) { button.disabled = true; return; }
  const PROCESSOR = `
class Beam extends AudioWorkletProcessor {
  constructor() {
    super();
    this.walk = null;  // the stereo pairs being played
    this.at = 0;
    this.next = null;  // the newest page's walk
    this.tapArmed = false;
    this.tapping = false;
    this.port.onmessage = (e) => {
      if (e.data === "tap") this.tapArmed = true;
      else this.next = e.data;
    };
  }
  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1];
    const tapped = this.tapping || this.tapArmed ? new Int16Array(2 * left.length) : null;
    let t = 0;
    for (let i = 0; i < left.length; i++) {
      if (this.walk === null || this.at === this.walk.length) {
        if (this.next !== null) { this.walk = this.next; this.next = null; }
        this.at = 0;
        if (this.tapArmed && this.walk !== null) { this.tapping = true; this.tapArmed = false; }
      }
      if (this.walk === null) { left[i] = right[i] = 0; continue; }  // before the first page
      const x = this.walk[this.at], y = this.walk[this.at + 1];
      this.at += 2;
      left[i] = x / 32768;
      right[i] = y / 32768;
      if (this.tapping) { tapped[t++] = x; tapped[t++] = y; }
    }
    if (t > 0) this.port.postMessage(tapped.slice(0, t));
    return true;
  }
}
registerProcessor("beam", Beam);`;

  let context = null, node = null, on = false;
  api.soundTap = [];  // what the worklet played, once tapSound() is called: for tests
  let tap = false;
  api.tapSound = () => { tap = true; if (node) node.port.postMessage("tap"); };
  // "off", "starting" (until the worklet is in place), then the context's state.
  api.soundState = () => (!on ? "off" : node ? context.state : "starting");

  async function start() {
    if (location.protocol === "file:" || !window.isSecureContext || typeof AudioWorkletNode !== "function") {
      throw new Error(location.protocol === "file:"
        ? "the browser plays sound only for a page from a web server, not one opened from a file"
        : "this browser cannot play it here (no audio worklets)");
    }
    context = new AudioContext({ sampleRate: 48000, latencyHint: "interactive" });
    const url = URL.createObjectURL(new Blob([PROCESSOR], { type: "text/javascript" }));
    await context.audioWorklet.addModule(url);
    URL.revokeObjectURL(url);
    node = new AudioWorkletNode(context, "beam", { numberOfInputs: 0, outputChannelCount: [2] });
    node.port.onmessage = (e) => { for (const v of e.data) api.soundTap.push(v); };
    if (tap) node.port.postMessage("tap");
    node.connect(context.destination);
    // A device lost as it plays (unplugged, taken by another program).
    context.addEventListener("error", () => api.tell("No sound: the audio output went away. The picture goes on."));
  }

  // Where the browser lists the audio outputs to choose from (it can move a
  // context to one of them), a list without one means no output device: the
  // sound plays to nothing, and the page says so, as the native program
  // does. (Other browsers list outputs only with a permission.)
  async function noDevice() {
    if (!("setSinkId" in AudioContext.prototype) || !navigator.mediaDevices ||
        !navigator.mediaDevices.enumerateDevices) return false;
    try {
      return !(await navigator.mediaDevices.enumerateDevices()).some((d) => d.kind === "audiooutput");
    } catch (e) {
      return false;
    }
  }

  function label() { button.setAttribute("aria-pressed", String(on)); }
  button.addEventListener("click", async () => {
    on = !on;
    label();
    try {
      const first = on && context === null;
      if (first) await start();
      if (on) await context.resume(); else if (context) await context.suspend();
      if (first && await noDevice()) {
        api.tell("No sound: the browser reports no audio output device. The picture goes on.");
      }
    } catch (e) {
      on = false;
      label();
      // Shown and said where the page tells things; the picture goes on.
      api.tell("No sound: " + (e.message || e) + ". The picture goes on.");
    }
  });
  label();

  // The program's end ends the sound: the last walk would repeat for ever.
  function stop() {
    on = false;
    label();
    button.disabled = true;
    if (context && context.state !== "closed") context.close().catch(() => {});
  }
  for (const name of ["close", "ended"]) {
    const page = Module.ondrivex[name];
    Module.ondrivex[name] = (...args) => { stop(); return page(...args); };
  }

  // The sound as a stream, for the video of rec; null while it is off.
  let stream = null;
  api.soundStream = () => {
    if (!on || node === null) return null;
    if (stream === null) {
      const out = context.createMediaStreamDestination();
      node.connect(out);
      stream = out.stream;
    }
    return stream;
  };
  Module.ondrivex.soundOn = () => on && node !== null;
  // One walk: `count` stereo pairs of 16-bit samples at `ptr`.
  Module.ondrivex.sound = (ptr, count) => {
    const walk = new Int16Array(Module.HEAPU8.buffer, ptr, 2 * count).slice();
    node.port.postMessage(walk, [walk.buffer]);
  };
})();
