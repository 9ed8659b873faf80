// The page's script: sharing a run (share), its replay and the share button.

// Sharing a run: the key log the run keeps (the same text --log-keys writes),
// carried in a link's fragment: #keys=TOKENS (as in the query: %20 between
// tokens, + is the plus key), or #z=BASE64URL of the tokens deflated where
// that is shorter. Opening the link replays the keys, one
// read a frame from the first, so it shows the same frames at the same speed
// and ends in the same picture; the user's own keys count once it is over.
const share = (() => {
  let log = "";
  let replayFrames = 0;
  const MAX_TEXT = 16 << 20;  // as a --keys-file
  const tokensOf = (text) => text.split("\n").filter((l) => !l.startsWith("#")).join(" ").trim();
  // The frames a key script takes: one a token, N for wait:N.
  const framesOf = (text) => text.split(/\s+/).filter(Boolean)
    .reduce((n, t) => n + (/^wait:\d+$/.test(t) ? Number(t.slice(5)) : 1), 0);
  const base64url = (bytes) => {
    let s = "";
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(s).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
  };
  const unbase64url = (text) => {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) throw new Error("it is not base64url");
    return Uint8Array.from(atob(text.replace(/-/g, "+").replace(/_/g, "/")), (c) => c.charCodeAt(0));
  };
  async function through(stream, bytes) {
    const out = new Blob([bytes]).stream().pipeThrough(stream).getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await out.read();
      if (done) break;
      size += value.length;
      if (size > MAX_TEXT) throw new Error("its keys are longer than 16 MiB");
      parts.push(value);
    }
    return new Uint8Array(await new Blob(parts).arrayBuffer());
  }
  async function link() {
    // This page's address and query, but for the keys and the frame limit.
    const query = location.search.slice(1).split("&").filter((p) => p !== "" && !/^(keys|frames)(=|$)/.test(p));
    const page = location.href.replace(/[?#].*$/, "") + (query.length ? "?" + query.join("&") : "");
    const tokens = tokensOf(log);
    let hash = "keys=" + encodeURIComponent(tokens).replace(/%2B/g, "+").replace(/%3A/g, ":");
    if (typeof CompressionStream === "function") {
      const z = "z=" + base64url(await through(new CompressionStream("deflate-raw"),
                                                new TextEncoder().encode(tokens)));
      if (z.length < hash.length) hash = z;
    }
    return page + "#" + hash;
  }
  // The keys of the link this page was opened with, or null.
  async function keysOfLink() {
    const m = /^#(keys|z)=(.*)$/.exec(location.hash);
    if (!m) return null;
    if (m[1] === "keys") {
      try { return decodeURIComponent(m[2]); } catch (e) { throw new Error("it is not a URL-encoded text"); }
    }
    const packed = unbase64url(m[2]);
    let bytes;
    try {
      bytes = await through(new DecompressionStream("deflate-raw"), packed);
    } catch (e) {
      throw /16 MiB/.test(e.message) ? e : new Error("it is not a deflated text");
    }
    try { return new TextDecoder("utf-8", { fatal: true }).decode(bytes); } catch (e) {
      throw new Error("it is not a text");
    }
  }
  return {
    line(text) { log += text + "\n"; },
    log: () => log,
    link,
    replaying: (frame) => frame <= replayFrames,
    replayFrames: () => replayFrames,
    // Whether the run's keys come from a share link.
    fromLink: () => /^#(keys|z)=/.test(location.hash),
    // Before the run starts: the link's keys become the run's key script. A
    // link that cannot be read stops the run before it starts, as a key the
    // program does not know stops it (`refuse` says why).
    start(args, refuse) {
      if (!location.hash) return;
      Module.addRunDependency("share");
      keysOfLink().then((keys) => {
        if (keys !== null) {
          args.push("--keys", keys);
          replayFrames = framesOf(keys);
        }
        Module.removeRunDependency("share");
      }).catch((e) => refuse(e.message || String(e)));
    },
  };
})();

// A shared run replays at its own speed; it can be skipped to its end,
// the rest of its frames run unpaced to the same picture.
const skip = (on) => Module.ccall("ondrivex_skip", null, ["number"], [on ? 1 : 0]);
function replayShown() {
  const left = share.replayFrames() - api.frame;
  const bar = $("replay");
  if (left > 0 && running && api.exitCode === null) {
    if (bar.hidden) { bar.hidden = false; say("Replaying the shared run."); }
    if (api.frame % 35 === 0 && !skipping) {
      $("replay-text").textContent = "Replaying the shared run: " + Math.ceil(left / 70) + " s to go";
    }
  } else if (!bar.hidden) {
    bar.hidden = true;
    if (skipping) { skipping = false; skip(false); }
    if (api.exitCode === null) say("The replay is over: the keys are yours.");
  }
}
let skipping = false;
$("skip").addEventListener("click", () => {
  if (skipping || !running) return;
  skipping = true;
  $("replay-text").textContent = "Skipping to the end of the replay\u2026";
  skip(true);
  canvas.focus();
});

// Share: the link to the run so far, copied where the browser allows it, and shown.
api.keyLog = () => share.log();
api.shareLink = () => share.link();
function showShare(text, url) {
  $("share-title").textContent = text;
  $("share-link").hidden = url === null;
  $("share-link").value = url || "";
  $("share-box").showModal();
  if (url !== null) { $("share-link").focus(); $("share-link").select(); }
  say(text);
}
$("share").addEventListener("click", async () => {
  const url = await share.link();
  // A phone's own share sheet, where it has one; the link to copy elsewhere.
  if (navigator.share && window.matchMedia("(pointer: coarse)").matches) {
    try {
      await navigator.share({ title: "Ondrivex", url });
      say("The link to this run is shared.");
      return;
    } catch (e) {
      if (e.name === "AbortError") return;  // the person closed the sheet
    }
  }
  let copied = false;
  try {  // a browser that neither allows nor refuses (headless) counts as refusing
    await Promise.race([navigator.clipboard.writeText(url),
                        new Promise((_, no) => setTimeout(() => no(new Error("no answer")), 1000))]);
    copied = true;
  } catch (e) { /* not allowed here: shown to copy */ }
  showShare(copied ? "The link to this run is copied:" : "The link to this run (copy it):", url);
});
$("share-box").addEventListener("close", () => canvas.focus());
// A share link followed from this page: a run of its own.
window.addEventListener("hashchange", () => location.reload());
