// The page's script, last: starting the program (window.Module, the
// arguments from the address, the WebAssembly from the server or the disk)
// and the page's side of the web display (Module.ondrivex, which
// displays/web/web.cpp calls).

window.addEventListener("resize", fit);
new ResizeObserver(fit).observe(screen);
fit();
$("loading").hidden = false;

window.addEventListener("error", (e) => {
  if (api.frame === 0) failed("The scope could not start.", String(e.message || e.error || "an error"));
});
// A promise of the start-up that failed with no one to hear it (the
// WebAssembly's fetch when the network fails): said as the start-up's abort.
window.addEventListener("unhandledrejection", (e) => {
  if (api.frame === 0 && window.Module.onAbort) window.Module.onAbort((e.reason && e.reason.message) || e.reason);
});
if (typeof WebAssembly !== "object") {
  failed("This browser cannot run the scope.",
         "The program is WebAssembly, which this browser does not offer (or has turned off). " +
         "A current Chrome, Edge, Firefox or Safari runs it.");
}

const args = ["--backend", "web"];
for (const name of ["keys", "frames", "fps"]) {
  if (field(name)) args.push("--" + name, field(name).value);
}
function show(text) { api.output += text + "\n"; }
// Opened from the disk: the program comes as a script beside the page.
function fromDisk(imports, done) {
  const script = document.createElement("script");
  script.src = "ondrivex.wasm.js";
  script.onerror = () => failed("The scope could not start.",
                                "ondrivex.wasm.js, the program, is not beside the page (" + location.pathname + ").");
  script.onload = () => {
    const bytes = Uint8Array.from(atob(window.ondrivexWasm), (c) => c.charCodeAt(0));
    delete window.ondrivexWasm;
    WebAssembly.instantiate(bytes, imports).then((r) => done(r.instance, r.module),
                                                 (e) => Module.onAbort(e.message || e));
  };
  document.head.append(script);
  return {};
}
window.Module = {
  arguments: args,
  print: show,
  printErr: (text) => { lastError = text; console.warn(text); },
  preRun: [() => { if (field("87")) Module.ENV["87"] = field("87").value; },
           () => share.start(args, (why) => wrongAddress(...linkUnread(why)))],
  instantiateWasm: location.protocol === "file:" ? fromDisk : undefined,
  onAbort: (what) => failed("The scope could not start.", /fetch|failed to load/.test(String(what))
    ? "The program, ondrivex.wasm beside the page, could not be fetched (" + what + "): the server may not " +
      "have it, or the network is gone."
    : "The browser would not run its WebAssembly (" + String(what || "no reason given") + "): a content " +
      "blocker or a security setting may stop it."),
  ondrivex: {
    open() { running = true; fit(); canvas.focus(); },
    present(ptr, first, last) {
      if (first < last) {
        image.data.set(new Uint8Array(Module.HEAPU8.buffer, ptr + first * W * 4, (last - first) * W * 4),
                       first * W * 4);
        // The page's 0xAARRGGBB words are B, G, R, A bytes: swap to R, G, B, A.
        const d = image.data;
        for (let i = first * W * 4; i < last * W * 4; i += 4) { const b = d[i]; d[i] = d[i + 2]; d[i + 2] = b; }
        if (!glow.on()) picture.rows(image, first, last);  // only the rows that changed
      }
      gif.tick();
      if (api.frame === 0) {
        $("loading").hidden = true; $("png").disabled = false; $("share").disabled = false;
        $("record").disabled = false;
      }
      api.frame += 1;
      if (share.replayFrames() > 0) replayShown();
    },
    settings,
    keyLog(line) { share.line(line); },
    phosphor: () => glow.ms(),
    recording: () => gif.on(),
    gifBytes(bytes) { gif.bytes(bytes); },
    gifDone(ok, error) { gif.done(ok, error); },
    glow(ptr) { glow.show(ptr); },
    close() { running = false; },
    ended(code) {
      if (api.exitCode !== null) return;
      running = false;
      release();
      keysOff();
      api.exitCode = code;
      $("replay").hidden = true;
      const [text, detail, link] = ending(code);
      wrong = code === 2;  // a usage error: the address was wrong
      notice(text, detail, link);
    },
  },
};
if (field("phosphor")) {
  const why = glow.choose(field("phosphor").value);
  if (why !== null && api.failure === null) {
    wrongAddress("The address is not right: " + why + ".", "", { text: "Start without phosphor", href: without("phosphor") });
    window.Module = { noInitialRun: true, arguments: [], onAbort: () => {} };
  }
}
$("phosphor").setAttribute("aria-pressed", String(glow.ms() > 0));
$("phosphor").addEventListener("click", () => {
  $("phosphor").setAttribute("aria-pressed", String(glow.toggle() > 0));
  say(glow.ms() ? "The phosphor glows for " + glow.ms() + " ms." : "No afterglow.");
});
if (api.failure !== null) window.Module = { noInitialRun: true, arguments: [], onAbort: () => {} };
