#!/usr/bin/env python3
"""The page as a person uses it: Debian's headless Chromium, driven over its
DevTools protocol, on the page served from 127.0.0.1 by a server this test
starts and always stops (the handler of scripts/web.sh --serve). Scripted runs must give the native headless
screenshots pixel for pixel; keys, buttons and the ends must act.

    /usr/bin/python3 tests/web_chromium.py PAGE_DIR ONDRIVEX
    /usr/bin/python3 tests/web_chromium.py PAGE_DIR --frame-cost
                                            the frame's cost measured in the page

Run it with /usr/bin/python3: it needs Debian's python3-websocket, which
another python3 on PATH may lack.
"""
import base64
import functools
import gzip
import hashlib
import http.server
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

import websocket
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
import web_serve  # noqa: E402

page_dir, native = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="ondrivex-web-")
passed = failed = 0


def check(name, ok, detail=""):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print(f"FAILED: {name} {detail}")


class Quiet(web_serve.Handler):
    def log_message(self, *args):
        pass

    def handle(self):
        if stalled.is_set():  # a network that takes the connection and never answers
            stalled_lock.acquire()
            stalled_lock.release()
            return
        if not offline.is_set():  # offline: every connection is dropped unanswered
            super().handle()

    def send_head(self):
        served.append(self.path)
        return super().send_head()


# A copy of the page, so that a new build can be made of it; and a switch for the network.
site = os.path.join(work, "site")
shutil.copytree(page_dir, site)
offline = threading.Event()
stalled, stalled_lock = threading.Event(), threading.Lock()
served = []  # the paths asked for, in order
handler = functools.partial(Quiet, directory=site)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
base = f"http://127.0.0.1:{server.server_address[1]}/index.html"

# Chromium's temporary files (its singleton socket's folder, which a killed
# browser leaves behind) go into the work folder, removed at the end.
os.makedirs(f"{work}/tmp")
browser = subprocess.Popen(
    ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-port=0",
     f"--user-data-dir={work}/profile", "--window-size=1000,900", "about:blank"],
    stderr=subprocess.PIPE, text=True, env=dict(os.environ, TMPDIR=f"{work}/tmp"))


class Page:
    """One tab, spoken to over the DevTools protocol."""

    def __init__(self, ws_url):
        self.ws = websocket.create_connection(ws_url, timeout=120)
        self.next_id = 0
        self.events = []  # everything the tab said besides replies

    def send(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            reply = json.loads(self.ws.recv())
            if "method" in reply:
                self.events.append(reply)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})

    def eval(self, expression, wait=False):
        r = self.send("Runtime.evaluate", expression=expression, returnByValue=True,
                      awaitPromise=wait)
        return r.get("result", {}).get("value")

    def until(self, expression, seconds=30):
        end = time.time() + seconds
        while time.time() < end:
            value = self.eval(expression, wait=True)
            if value not in (None, False):
                return value
            time.sleep(0.05)
        return None

    def open(self, query="", url=None):
        self.send("Page.navigate", url="about:blank")  # nothing of the last run is left to read
        self.until("document.readyState === 'complete' && !window.ondrivex")
        self.events.clear()
        self.send("Page.navigate", url=(url or base) + query)
        return self.until("window.ondrivex && (ondrivex.frame > 0 || ondrivex.exitCode !== null)")

    def screenshot(self, path):
        url = self.eval("ondrivex.screenshot()", wait=True)
        with open(path, "wb") as f:
            f.write(base64.b64decode(url.split(",", 1)[1]))

    def key(self, key, code, text="", modifiers=0, vk=0):
        for kind in ("keyDown", "keyUp"):
            params = {"type": kind, "key": key, "code": code, "modifiers": modifiers,
                      "windowsVirtualKeyCode": vk}
            if text and kind == "keyDown":
                params["text"] = text
            self.send("Input.dispatchKeyEvent", **params)

    def centre(self, selector):
        return self.eval(f"(() => {{ const r = document.querySelector({json.dumps(selector)})"
                         ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")

    def click(self, selector, hold=0.0):
        x, y = self.centre(selector)
        self.send("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left", clickCount=1)
        if hold:
            time.sleep(hold)
        self.send("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y, button="left", clickCount=1)

    def tap(self, selector):
        x, y = self.centre(selector)
        self.send("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.send("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def faults(self):
        """The console errors, exceptions and failed or 4xx/5xx requests since the last open."""
        found = []
        for e in self.events:
            m, p = e["method"], e.get("params", {})
            if m == "Runtime.exceptionThrown":
                found.append(p["exceptionDetails"].get("text", "exception"))
            elif m == "Runtime.consoleAPICalled" and p.get("type") == "error":
                found.append("console.error")
            elif m == "Log.entryAdded" and p["entry"].get("level") == "error":
                found.append(p["entry"].get("text", "log error"))
            elif m == "Network.responseReceived" and p["response"]["status"] >= 400:
                found.append(f"{p['response']['status']} {p['response']['url']}")
            elif m == "Network.loadingFailed" and not p.get("canceled"):
                found.append(f"failed: {p.get('errorText')}")
        return found

    def requests(self):
        return [e["params"]["request"]["url"] for e in self.events
                if e["method"] == "Network.requestWillBeSent"
                and not e["params"]["request"]["url"].startswith("data:")]

    def view(self, w, h, scale, mobile):
        self.send("Emulation.setDeviceMetricsOverride", width=w, height=h, deviceScaleFactor=scale,
                  mobile=mobile)
        self.send("Emulation.setTouchEmulationEnabled", enabled=mobile)

    def rate(self, seconds):
        self.until("ondrivex.frame > 10")
        f0, t0 = self.eval("ondrivex.frame"), time.time()
        time.sleep(seconds)
        f1, t1 = self.eval("ondrivex.frame"), time.time()
        return (f1 - f0) / (t1 - t0)


shots = os.environ.get("ONDRIVEX_WEB_SHOTS")  # a folder to keep the screenshots in, to look at


def snap(page, name):
    path = f"{shots or work}/{name}.png"
    with open(path, "wb") as f:
        f.write(base64.b64decode(page.send("Page.captureScreenshot")["data"]))
    return path


def differing_pixels(a, b):
    r = subprocess.run(["compare", "-metric", "AE", a, b, "null:"], capture_output=True, text=True)
    try:
        return int(float(r.stderr.split()[0]))
    except (ValueError, IndexError):
        return -1


def green_pixels(path):
    r = subprocess.run(["convert", path, "-fill", "black", "+opaque", "#55FF55", "-format",
                        "%[fx:mean*w*h]", "info:"], capture_output=True, text=True)
    return float(r.stdout or "-1")


def figure_height(path):
    """The height of the green figure in a 640 x 350 picture: 201 at the start, 10 less a step down."""
    r = subprocess.run(["convert", path, "-fill", "black", "+opaque", "#55FF55", "-format", "%@",
                        "info:"], capture_output=True, text=True)
    m = re.match(r"\d+x(\d+)", r.stdout)
    return int(m.group(1)) if m else -1


def line_weights(path, x, y, w, h):
    """Along a 1-pixel-wide strip of a screenshot, each line crossed: its weight
    (the sum of its brightness, in whole bright pixels) and its width."""
    r = subprocess.run(["convert", path, "-crop", f"{w}x{h}+{x}+{y}", "+repage", "-colorspace", "Gray",
                        "-depth", "8", "gray:-"], capture_output=True)
    lines, run = [], []
    for v in list(r.stdout) + [0]:
        if v > 8:
            run.append(v)
        elif run:
            lines.append((sum(run) / 255, len(run)))
            run = []
    return lines


def even_lines(page, name, scale):
    """The picture of a still run ('-' hides the spot behind the axis): each
    1-pixel line of the page weighs what the scale says, give or take a blend,
    where nearest neighbour makes lines 1 or 2 pixels wide at random; lines
    blend over at most 2 pixels more than they are wide; the axis is lit."""
    page.open(page_url({"keys": "-"}))
    page.until("ondrivex.frame > 5")
    x, y, cw, ch = [v * scale for v in page.eval(
        "(() => { const r = document.getElementById('scope').getBoundingClientRect();"
        " return [r.x, r.y, r.width, r.height]; })()")]
    shot = snap(page, name)
    sx, sy = cw / 640, ch / 350
    # Down page column 600: the centre line (row 174), the caption box's top
    # and bottom; across page row 100: the centre line (column 319). The
    # strips reach a pixel past the picture's box, whose edges may fall
    # within a pixel (a box 251.5 pixels wide), so that its border lines,
    # left out, are always the first and the last.
    down = line_weights(shot, round(x + 600.5 * sx), max(0, round(y) - 1), 1, round(ch) + 2)[1:-1]
    across = line_weights(shot, max(0, round(x) - 1), round(y + 100.5 * sy), round(cw) + 2, 1)[1:-1]
    bad = []
    for what, lines, s in (("rows", down, sy), ("columns", across, sx)):
        if len(lines) != (3 if what == "rows" else 1):
            bad.append(f"{len(lines)} {what} lines: {lines}")
        for weight, width in lines:
            if not (0.8 * s <= weight <= 1.2 * s + 0.1) or width > s + 2.5:
                bad.append(f"a line of {what} weighs {weight:.2f} over {width} pixels at a scale of {s:.2f}")
    return bad


def page_url(fields):
    """A query as a person types it: spaces are %20, + is the plus key."""
    return "?" + urllib.parse.urlencode(fields, quote_via=urllib.parse.quote)


# What every size must show: the panel wholly on screen, clear of the picture,
# no scrolling, 44-pixel buttons, 12-pixel labels.
LAYOUT = """new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done((() => {
  const bad = [], vw = innerWidth, vh = innerHeight;
  const c = document.getElementById('scope').getBoundingClientRect();
  const off = (r) => r.left < 0 || r.top < 0 || r.right > vw + 0.5 || r.bottom > vh + 0.5;
  for (const b of document.querySelectorAll('#panel button')) {
    if (b.hidden || b.getClientRects().length === 0) continue;  // folded away
    const r = b.getBoundingClientRect(), name = b.getAttribute('aria-label');
    if (off(r)) bad.push(name + ' is off screen');
    if (r.width < 44 || r.height < 44) bad.push(name + ` is ${r.width}x${r.height}`);
    if (r.left < c.right && c.left < r.right && r.top < c.bottom && c.top < r.bottom)
      bad.push(name + ' covers the picture');
  }
  for (const t of document.querySelectorAll('#panel span, #panel p, #panel h1, #panel button')) {
    if (off(t.getBoundingClientRect())) bad.push(t.textContent + ' is off screen');
    if (parseFloat(getComputedStyle(t).fontSize) < 12) bad.push(t.textContent + ' is under 12px');
  }
  const s = document.scrollingElement, p = document.getElementById('panel');
  if (s.scrollHeight > vh || s.scrollWidth > vw) bad.push('the page scrolls');
  if (p.scrollHeight > p.clientHeight + 1 || p.scrollWidth > p.clientWidth + 1) bad.push('the panel scrolls');
  return bad;
})()))))"""

# The contrast of each text and each control's border against what is behind it.
CONTRAST = """(() => {
  const rgb = (s) => s.match(/[\\d.]+/g).slice(0, 3).map(Number);
  const lum = (c) => { const [r, g, b] = c.map((v) => { v /= 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; }); return 0.2126 * r + 0.7152 * g + 0.0722 * b; };
  const ratio = (a, b) => { const x = lum(rgb(a)), y = lum(rgb(b)); return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05); };
  const behind = (el) => { for (let e = el; e; e = e.parentElement) {
    const c = getComputedStyle(e).backgroundColor; if (!/rgba\\(.*, 0\\)$/.test(c) && c !== 'transparent') return c; }
    return 'rgb(0, 0, 0)'; };
  const low = [];
  for (const el of document.querySelectorAll('#panel span, #panel p, #panel h1, #panel button, .notice p, .notice a')) {
    if (el.offsetParent === null) continue;
    const r = ratio(getComputedStyle(el).color, behind(el));
    if (r < 4.5) low.push(`${el.textContent}: text ${r.toFixed(2)}`);
  }
  for (const el of document.querySelectorAll('#panel button, .control')) {
    if (el.offsetParent === null) continue;
    const r = ratio(getComputedStyle(el).borderTopColor, behind(el.parentElement));
    if (r < 3) low.push(`${el.textContent}: border ${r.toFixed(2)}`);
  }
  return low;
})()"""

try:
    port = None
    for line in browser.stderr:
        m = re.search(r"DevTools listening on ws://127\.0\.0\.1:(\d+)/", line)
        if m:
            port = m.group(1)
            break
    targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
    page = Page(next(t for t in targets if t["type"] == "page")["webSocketDebuggerUrl"])
    for domain in ("Page", "Runtime", "Log", "Network"):
        page.send(domain + ".enable")
    page.send("ServiceWorker.enable")  # without it, a new worker may never start under DevTools

    if native == "--frame-cost":  # a measurement, not a test
        page.open("?frames=1")
        page.until("window.ondrivex.exitCode !== null", 30)
        for mode in ("default", "worst"):
            cost = page.eval(f"ondrivex.frameCost({'true' if mode == 'worst' else 'false'})")
            print(f"{mode} frame: median {cost:.2f} us (15 runs of 20000 frames)")
        sys.exit(0)

    # 1. Scripted runs: the page's picture equals the native one, pixel for pixel.
    plus35 = " ".join(["+"] * 35)
    cases = [("", 2), ("wait:35", 37), ("/ / / / / / / / / / / / / / + + wait:3", 30),
             ("down down down down right right right right right right . wait:10", 40),
             (plus35 + " wait:2", 40), ("- wait:2", 5), ("ctrl-c up up left", 9)]
    for n, (keys, frames) in enumerate(cases):
        page.open(page_url({"keys": keys, "frames": frames, "fps": 0}))
        page.until("window.ondrivex.exitCode !== null", 30)
        check(f"scripted '{keys}' ends", page.eval("ondrivex.exitCode") == 0)
        page.screenshot(f"{work}/web{n}.png")
        subprocess.run([native, "--backend", "headless", "--keys", keys, "--frames", str(frames),
                        "--screenshot", f"{work}/native{n}.png"], check=True)
        d = differing_pixels(f"{work}/web{n}.png", f"{work}/native{n}.png")
        check(f"scripted '{keys}' equals the native picture", d == 0, f"({d} pixels differ)")
    # "+" in the address is the plus key, as typed: "?keys=+ + +" equals "+%20+%20+".
    page.open("?keys=+%20+ +&frames=6&fps=0")
    page.until("ondrivex.exitCode !== null")
    page.screenshot(f"{work}/plus.png")
    subprocess.run([native, "--backend", "headless", "--keys", "+ + +", "--frames", "6",
                    "--screenshot", f"{work}/plus-native.png"], check=True)
    check("'+' in the address is the plus key",
          differing_pixels(f"{work}/plus.png", f"{work}/plus-native.png") == 0)

    # 2. Live keys, at the retrace's own pace: "-" makes the spot, Esc ends with 0.
    page.open()
    check("a load shows no error and fetches nothing that fails", page.faults() == [], page.faults())
    own = [u for u in page.requests()  # besides what makes it an app, fetched by the browser
           if not re.search(r"/(manifest\.webmanifest|icon[-\w]*\.(svg|png)|sw\.js)$", u)]
    check("the page is two files, each fetched once: the page and its WebAssembly",
          sorted(urllib.parse.urlsplit(u).path for u in own) == ["/index.html", "/ondrivex.wasm"], page.requests())
    wasm = [e["params"]["response"] for e in page.events if e["method"] == "Network.responseReceived"
            and e["params"]["response"]["url"].endswith("/ondrivex.wasm")]
    check("the WebAssembly comes gzip-compressed, as application/wasm (compiled as it arrives)",
          wasm and wasm[0]["mimeType"] == "application/wasm"
          and wasm[0]["headers"].get("Content-Encoding") == "gzip", wasm[:1])
    check("and preloaded by the page", page.eval(
        "!!document.querySelector('link[rel=preload][href=\"ondrivex.wasm\"][as=fetch][crossorigin]')") is True)
    check("the loading notice is gone with the first frame", page.eval("document.getElementById('loading').hidden"))
    page.until("ondrivex.frame > 5")
    page.key("-", "Minus", "-")
    page.until("ondrivex.frame > 20")
    page.screenshot(f"{work}/minus.png")
    check("the - key collapses the trace", green_pixels(f"{work}/minus.png") == 0)
    frame_a, t_a = page.eval("ondrivex.frame"), time.time()
    time.sleep(1.0)
    rate = (page.eval("ondrivex.frame") - frame_a) / (time.time() - t_a)
    check("the retrace runs at about 70 Hz", 55 < rate < 85, f"({rate:.1f} frames a second)")
    page.key("Escape", "Escape")
    check("Esc ends with exit 0", page.until("ondrivex.exitCode === 0") is True)
    check("the end is shown", page.eval("!document.getElementById('ended').hidden") is True)
    check("the end is said", page.eval("document.getElementById('say').textContent")
          == "The program has ended (exit 0).", page.eval("document.getElementById('say').textContent"))
    check("the end's texts are readable", page.eval(CONTRAST) == [], page.eval(CONTRAST))
    page.key(" ", "Space", " ", vk=32)  # Start again has the focus
    check("Space on Start again starts again",
          page.until("window.ondrivex && ondrivex.exitCode === null && ondrivex.frame > 2") is True)

    # 3. The buttons act when pressed: a quick tap is one step, held they repeat.
    page.open()
    page.until("ondrivex.frame > 5")
    page.click("button[data-key='-']")
    page.until("ondrivex.frame > 20")
    page.screenshot(f"{work}/button.png")
    check("the frequency - button collapses the trace", green_pixels(f"{work}/button.png") == 0)
    page.click("#power")
    check("the power button ends with exit 0", page.until("ondrivex.exitCode === 0") is True)
    for how in ("click", "tap", "hold"):
        page.open()
        page.until("ondrivex.frame > 3")
        if how == "tap":
            page.view(1000, 900, 1, True)
            page.tap("button[data-key='down']")
        else:
            page.click("button[data-key='down']", hold=0.9 if how == "hold" else 0)
        start = page.eval("ondrivex.frame")
        page.until(f"ondrivex.frame > {start + 5}")
        page.screenshot(f"{work}/{how}.png")
        steps = (201 - figure_height(f"{work}/{how}.png")) / 10
        if how == "hold":  # 1 at the press, then one each 40 ms after 500 ms: 11
            check("a held button repeats like a held key", 7 <= steps <= 14, f"({steps} steps)")
        else:
            check(f"a quick {how} is one step", steps == 1, f"({steps} steps)")
    page.view(1000, 900, 1, False)
    check("no double-tap zoom", page.eval("[...document.querySelectorAll('button')].every((b) => "
                                          "getComputedStyle(b).touchAction === 'manipulation')") is True)

    # 4. The keyboard: Tab moves between the screen and the panel, Enter presses
    # a button, the function keys reach the browser, focus shows.
    page.open()
    page.until("ondrivex.frame > 3")
    focused = "document.activeElement.id || document.activeElement.getAttribute('aria-label')"
    check("the screen has the focus", page.eval(focused) == "scope")
    check("no ring on the picture at the start", page.eval("getComputedStyle(scope).outlineStyle") == "none")
    page.key("Tab", "Tab", vk=9)
    check("Tab moves to the panel", page.eval(focused) == "help-open", page.eval(focused))
    check("the focus shows", page.eval("getComputedStyle(document.activeElement).outlineStyle") == "solid")
    page.key("Tab", "Tab", modifiers=8, vk=9)
    check("Shift+Tab moves back to the screen", page.eval(focused) == "scope", page.eval(focused))
    check("the screen's focus shows", page.eval("getComputedStyle(document.activeElement).outlineStyle") == "solid")
    page.eval("document.querySelector(\"button[data-key='-']\").focus()")
    page.key("Enter", "Enter", "\r", vk=13)
    page.until("ondrivex.frame > 20")
    page.screenshot(f"{work}/enter.png")
    check("Enter presses the focused button", green_pixels(f"{work}/enter.png") == 0)
    page.eval("window.addEventListener('keydown', (e) => { window.kept = (window.kept || '') +"
              " (e.defaultPrevented ? '' : e.key + ' '); })")
    for n in (1, 3, 6, 7, 10):
        page.key(f"F{n}", f"F{n}", vk=111 + n)
    page.key("ArrowUp", "ArrowUp", vk=38)
    check("the function keys reach the browser", page.eval("window.kept") == "F1 F3 F6 F7 F10 ",
          page.eval("window.kept"))
    page.send("Emulation.setEmulatedMedia", features=[{"name": "prefers-reduced-motion", "value": "reduce"}])
    page.send("Page.reload")  # F6, F10 may have moved the focus out of the page
    check("reduced motion: the help says how to still the figure",
          page.until("document.readyState === 'complete' && !document.getElementById('help-motion').hidden") is True)
    page.send("Emulation.setEmulatedMedia", features=[])
    page.eval("document.querySelector('#help-open').click()")
    check("? opens the keys", page.eval("document.getElementById('help').open") is True)
    if shots:
        snap(page, "help")
    page.key("Escape", "Escape", vk=27)
    check("Esc closes the keys and leaves the program running",
          page.eval("!document.getElementById('help').open && ondrivex.exitCode === null") is True)

    # 5. Names and contrast for everyone.
    nodes = page.send("Accessibility.getFullAXTree")["nodes"]
    named = {(n["role"]["value"], n.get("name", {}).get("value")) for n in nodes if "role" in n}
    for name in ("vertical gain up", "vertical gain down", "horizontal gain up", "horizontal gain down",
                 "frequency up", "frequency down", "fine sweep step", "coarse sweep step",
                 "slower phase drift", "faster phase drift", "off: power off", "PNG: save the picture",
                 "full screen", "keys and help", "sound: hear the trace", "glow: the phosphor's afterglow",
                 "rec: record a GIF", "share a link to this run"):
        check(f"a button named '{name}'", ("button", name) in named)
    for name in ("VERTICAL GAIN", "HORIZONTAL GAIN", "FREQUENCY", "SWEEP STEP", "PHASE DRIFT", "POWER",
                 "PICTURE"):
        check(f"a group named '{name}'", ("group", name) in named)
    check("texts and borders stand out", page.eval(CONTRAST) == [], page.eval(CONTRAST))

    # 6. The break, the missing coprocessor and bad queries, in the page's words.
    page.open()
    page.until("ondrivex.frame > 3")
    page.key("Pause", "Pause", modifiers=2)
    check("Ctrl+Pause is the break: exit 255", page.until("ondrivex.exitCode === 255") is True)
    check("the break writes ^C", page.eval("ondrivex.output") == "^C\n", page.eval("ondrivex.output"))
    ended = "document.getElementById('ended').innerText"
    link = "document.getElementById('ended-link').getAttribute('href')"
    page.open("?87=N&fps=5")
    check("87=N: exit 255", page.until("ondrivex.exitCode === 255") is True)
    check("87=N: the message", page.eval("ondrivex.output") == "Numeric co-processor required\n")
    check("87=N: the reason", "The address says 87=N" in page.eval(ended), page.eval(ended))
    check("87=N: a link without it", page.eval(link) == "?fps=5", page.eval(link))
    check("87=N: nothing to save", page.eval("document.getElementById('png').disabled") is True)
    bad = [("?frames=0&keys=up", "frames must be a whole number from 1 to 1000000000000, not \u20180\u2019",
            "?keys=up"),
           ("?fps=x", "fps must be a whole number from 0 to 1000", "index.html"),
           ("?phosphor=5000&fps=5", "phosphor must be a whole number of milliseconds from 0 to 2000", "?fps=5"),
           ("?phosphor=abc", "not \u2018abc\u2019", "index.html"),
           ("?frames=9&keys=+++", "keys has no key \u2018+++\u2019: a key is a character", "?frames=9")]
    for query, words, rest in bad:
        page.open(query)
        check(f"{query}: exit 2", page.until("ondrivex.exitCode === 2") is True)
        check(f"{query}: nothing thrown", page.faults() == [], page.faults())
        check(f"{query}: says why", words in page.eval(ended), page.eval(ended))
        check(f"{query}: readable", page.eval(CONTRAST) == [], page.eval(CONTRAST))
        check(f"{query}: a link without the field", page.eval(link) == rest, page.eval(link))
        check(f"{query}: announced", words in page.eval("document.getElementById('say').textContent"))
        if shots:
            snap(page, "bad-query")
    page.eval("document.getElementById('ended-link').click()")
    check("the link starts a good run", page.until("window.ondrivex && ondrivex.exitCode === 0") is True)
    page.open("?frames=0&keys=up#keys=down")
    page.until("ondrivex.exitCode === 2")
    page.eval("document.getElementById('again').click()")
    check("Start again after a wrong address starts the clean address", page.until(
        "window.ondrivex && ondrivex.frame > 2 && location.search === '' && location.hash === ''") is True,
        page.eval("location.href"))

    # 7. Where the program cannot come, or not start, the page says so.
    page.open(page_url({"keys": "up", "frames": 3, "fps": 0}), url="file://" + os.path.abspath(page_dir) +
              "/index.html")
    check("the page runs from file://", page.until("ondrivex.exitCode === 0") is True)
    page.open(url="file://" + os.path.abspath(page_dir) + "/index.html")
    page.until("ondrivex.frame > 2")
    page.click("#sound")
    told = "(() => { const t = document.getElementById('told'); return t.hidden ? '' : t.textContent; })()"
    check("from file://, no sound, shown (not only said)", (page.until(told, 5) or "").startswith(
        "No sound: the browser plays sound only for a page from a web server"), page.eval(told))
    check("and the sound button is off", page.eval(
        "document.getElementById('sound').getAttribute('aria-pressed')") == "false")
    page.send("Network.setBlockedURLs", urls=["*.js", "*.ico", "*.svg", "*.png", "*.json", "*.webmanifest"])
    page.open("?frames=3&fps=0")
    check("the page needs no other file than its WebAssembly", page.until("ondrivex.exitCode === 0") is True)
    page.send("Network.setBlockedURLs", urls=["*/ondrivex.wasm"])
    page.open()
    check("without its WebAssembly: exit -1, and why", page.until("ondrivex.exitCode === -1") is True
          and "ondrivex.wasm beside the page, could not be fetched" in (page.eval(ended) or ""), page.eval(ended))
    page.send("Network.setBlockedURLs", urls=[])
    for breakage, words in (("delete window.WebAssembly", "This browser cannot run the scope."),
                            ("WebAssembly.instantiate = WebAssembly.instantiateStreaming ="
                             " () => Promise.reject(new Error('blocked'))",
                             "The scope could not start.")):
        script = page.send("Page.addScriptToEvaluateOnNewDocument", source=breakage)["identifier"]
        page.open()
        check(f"'{breakage}': exit -1", page.until("ondrivex.exitCode === -1") is True)
        check(f"'{breakage}': says so", words in (page.eval(ended) or ""), page.eval(ended))
        if shots:
            snap(page, "no-start")
        page.send("Page.removeScriptToEvaluateOnNewDocument", identifier=script)
    script = page.send("Page.addScriptToEvaluateOnNewDocument",
                       source="WebAssembly.instantiate = WebAssembly.instantiateStreaming ="
                              " () => new Promise(() => {})")["identifier"]
    page.send("Page.navigate", url=base)  # a slow start
    check("until the first frame the page says it is starting",
          page.until("!document.getElementById('loading').hidden && document.getElementById('loading')"
                     ".textContent.startsWith('Starting the scope')") is True)
    page.send("Page.removeScriptToEvaluateOnNewDocument", identifier=script)
    page.send("Emulation.setScriptExecutionDisabled", value=True)
    page.send("Page.navigate", url=base)
    time.sleep(0.5)
    check("without JavaScript the page says so",
          "needs JavaScript" in (page.eval("document.body.innerText") or ""))
    if shots:
        snap(page, "no-script")
    page.send("Emulation.setScriptExecutionDisabled", value=False)

    # 8. Every screen: the frame rate, sharp lines, the panel on screen.
    sizes = [(1280, 800, 1, False), (1920, 1080, 1, False), (1920, 1080, 2, False), (2560, 1440, 1, False),
             (390, 844, 3, True), (844, 390, 3, True), (320, 568, 2, True), (568, 320, 2, True),
             (768, 1024, 2, True), (1000, 900, 1, False)]
    seconds = float(os.environ.get("ONDRIVEX_RATE_SECONDS", "2"))
    for w, h, scale, mobile in sizes:
        size = f"{w}x{h}@{scale}"
        page.view(w, h, scale, mobile)
        page.open()
        rate = page.rate(seconds)
        page.send("Emulation.setCPUThrottlingRate", rate=4)
        slow = page.rate(seconds)
        page.send("Emulation.setCPUThrottlingRate", rate=1)
        print(f"web: {size}: {rate:.1f} frames/s, {slow:.1f} with the processor 4 times slower, over {seconds:g} s"
              f" ({page.eval('ondrivex.renderer')})")
        # The frame rates are figures, printed above for docs/web.md, not a pass mark: on a shared
        # machine they measure the machine as much as the page. What is checked is that the page
        # keeps drawing at every size, fast or slow.
        check(f"{size}: the picture keeps drawing", rate > 0 and slow > 0, f"({rate:.1f}, {slow:.1f})")
        check(f"{size}: no error", page.faults() == [], page.faults())
        check(f"{size}: the panel fits", page.eval(LAYOUT, wait=True) == [], page.eval(LAYOUT, wait=True))
        page.eval("for (const n of ['Record', 'Share']) { const b = document.createElement('button');"
                  " b.textContent = n; b.setAttribute('aria-label', n); document.getElementById('picture').append(b); }")
        check(f"{size}: the panel has room for two more buttons", page.eval(LAYOUT, wait=True) == [],
              page.eval(LAYOUT, wait=True))
        page.eval("for (const b of [...document.querySelectorAll('#picture button')].slice(-2)) b.remove()")
        x, y, cw, ch = [round(v * scale) for v in page.eval(
            "(() => { const r = document.getElementById('scope').getBoundingClientRect();"
            " return [r.x, r.y, r.width, r.height]; })()")]
        snap(page, f"page-{size}")
        if w < h:  # upright: the picture first, the screen's full width at the top
            check(f"{size}: the picture is at the top, full width",
                  [x, y, cw] == [0, 0, w * scale] and abs(ch - w * scale * 3 / 4) <= scale, (x, y, cw, ch))
        else:  # sideways or a wide screen: the panel beside the picture leaves it the larger part
            check(f"{size}: the picture takes at least 40% of the width", cw >= 0.4 * w * scale, (cw, w * scale))
        check(f"{size}: even lines", even_lines(page, f"lines-{size}", scale) == [],
              even_lines(page, f"lines-{size}", scale))
        if mobile and w < h:
            if not page.eval("document.getElementById('full').getClientRects().length"):
                page.tap("#fold")  # folded away at 320 px
            page.tap("#full")
            check(f"{size}: full screen is the whole page",
                  page.until("document.fullscreenElement === document.documentElement", 5) is True)
            check(f"{size}: full screen keeps the panel", page.eval(LAYOUT, wait=True) == [],
                  page.eval(LAYOUT, wait=True))
            page.eval("document.exitFullscreen()", wait=True)
    # At 320 px, upright or held sideways (320 px high), the PICTURE group folds
    # away behind one button, which shows it in the knobs' place, and back.
    for w, h, where in ((320, 568, "320 px"), (568, 320, "320 px high")):
        page.view(w, h, 2, True)
        page.open()
        page.tap("#fold")
        shown = page.eval("[...document.querySelectorAll('#panel button')].filter((b) => b.getClientRects().length)"
                          ".map((b) => b.id || b.dataset.key)")
        check(f"{where}: the fold shows the picture's buttons", {"png", "share", "record", "sound"} <= set(shown)
              and "up" not in shown, shown)
        check(f"{where}: unfolded, the panel fits", page.eval(LAYOUT, wait=True) == [],
              page.eval(LAYOUT, wait=True))
        page.tap("#fold")
        check(f"{where}: and back to the knobs", page.eval("!!document.querySelector(\"button[data-key='up']\")"
                                                          ".getClientRects().length") is True)
    # Held sideways with a notch on the left, the picture keeps clear of it.
    page.view(844, 390, 3, True)
    try:
        page.send("Emulation.setSafeAreaInsetsOverride", insets={"left": 47, "right": 0, "top": 0, "bottom": 21})
        page.open()
        check("a notch on the left: the picture clear of it",
              page.eval("document.getElementById('scope').getBoundingClientRect().left") >= 47)
        page.send("Emulation.setSafeAreaInsetsOverride", insets={})
    except RuntimeError as e:
        print(f"web: no safe-area emulation in this Chromium ({e})")
    # Both ways of drawing: WebGL (chosen on a graphics processor; forced
    # here, where it is software), and the 2D canvas where WebGL is missing.
    page.view(1280, 800, 1, False)
    for how, source in (("webgl", "window.ondrivexRenderer = 'webgl'"),
                        ("2d", "HTMLCanvasElement.prototype.getContext = ((get) => function (kind, ...rest) {"
                               " return /webgl/.test(kind) ? null : get.call(this, kind, ...rest); })"
                               "(HTMLCanvasElement.prototype.getContext)")):
        script = page.send("Page.addScriptToEvaluateOnNewDocument", source=source)["identifier"]
        page.open(page_url({"keys": "up left", "frames": 4, "fps": 0}))
        page.until("ondrivex.exitCode !== null")
        check(f"{how}: drawn by {how}", page.eval("ondrivex.renderer") == how, page.eval("ondrivex.renderer"))
        page.screenshot(f"{work}/{how}.png")
        subprocess.run([native, "--backend", "headless", "--keys", "up left", "--frames", "4",
                        "--screenshot", f"{work}/{how}-native.png"], check=True)
        check(f"{how}: screenshot() is the exact page",
              differing_pixels(f"{work}/{how}.png", f"{work}/{how}-native.png") == 0)
        check(f"{how}: even lines", even_lines(page, f"lines-{how}", 1) == [], even_lines(page, f"lines-{how}", 1))
        if how == "webgl":  # a lost context (a driver reset) comes back with the picture
            page.eval("ondrivex.loseContext(300)")
            time.sleep(1.0)
            x, y, cw, ch = page.eval("(() => { const r = document.getElementById('scope').getBoundingClientRect();"
                                     " return [r.x, r.y, r.width, r.height]; })()")
            lines = line_weights(snap(page, "restored"), round(x + 600.5 * cw / 640), round(y), 1, round(ch))
            check("webgl: after a lost context the picture is back", len(lines) == 5, lines)
        check(f"{how}: no error", page.faults() == [], page.faults())
        page.send("Page.removeScriptToEvaluateOnNewDocument", identifier=script)
    # The PNG button: the picture as shown, named by the time.
    page.open(page_url({"keys": "up left", "frames": 4, "fps": 0}))
    page.until("ondrivex.exitCode !== null")
    page.click("#png")
    check("PNG is named by the time", re.fullmatch(r"ondrivex-\d{8}-\d{6}\.png", page.eval("ondrivex.pngName") or ""),
          page.eval("ondrivex.pngName"))
    with open(f"{work}/shown.png", "wb") as f:
        f.write(base64.b64decode(page.eval("ondrivex.shownPng()").split(",", 1)[1]))
    subprocess.run([native, "--backend", "headless", "--keys", "up left", "--frames", "4", "--as-shown",
                    "--screenshot", f"{work}/shown-native.png"], check=True)
    d = differing_pixels(f"{work}/shown.png", f"{work}/shown-native.png")
    check("PNG is the picture as shown, as --as-shown writes it", d == 0, f"({d} pixels differ)")

    def pixel_shape(url):
        """The pHYs chunks of a data:image/png URL: (across, down, unit) each."""
        png = base64.b64decode(url.split(",", 1)[1])
        found, at = [], 8
        while at + 8 <= len(png):
            size, kind = struct.unpack(">I4s", png[at:at + 8])
            if kind == b"pHYs":
                body = png[at + 8:at + 8 + size]
                crc = struct.unpack(">I", png[at + 8 + size:at + 12 + size])[0]
                crc_ok = zlib.crc32(png[at + 4:at + 8 + size]) == crc
                found.append(struct.unpack(">IIB", body) + (crc_ok,))
            at += 12 + size
        return found

    check("screenshot() says the page's pixel shape, 48:35",
          pixel_shape(page.eval("ondrivex.screenshot()", wait=True)) == [(48, 35, 0, True)],
          pixel_shape(page.eval("ondrivex.screenshot()", wait=True)))
    check("PNG says its pixels are square", pixel_shape(page.eval("ondrivex.shownPng()")) == [(1, 1, 0, True)],
          pixel_shape(page.eval("ondrivex.shownPng()")))

    # 9. The sound button plays, after the press, the walks the native WAV holds: at 50 Hz
    # every walk is 960 samples, each one some frame's, in order, with no silence between.
    page.open("?fps=50")
    page.until("ondrivex.frame > 3")
    check("no sound before the press", page.eval("ondrivex.soundState()") == "off")
    page.click("#sound")
    check("the press starts the sound", page.until("ondrivex.soundState() === 'running'", 10) is True,
          page.eval("ondrivex.soundState()"))
    check("the sound button shows it is on",
          page.eval("document.getElementById('sound').getAttribute('aria-pressed')") == "true")
    page.eval("ondrivex.tapSound()")
    check("the worklet plays 40 walks", page.until("ondrivex.soundTap.length >= 2 * 960 * 40", 20) is True,
          f"({page.eval('ondrivex.soundTap.length')} samples, {page.eval('ondrivex.frame')} frames)")
    tap = page.eval("ondrivex.soundTap.slice(0, 2 * 960 * 40)")
    frames = page.eval("ondrivex.frame") + 5
    page.click("#power")
    check("the end ends the sound", page.until("ondrivex.soundState() === 'off'", 5) is True,
          page.eval("ondrivex.soundState()"))
    subprocess.run([native, "--backend", "headless", "--fps", "50", "--frames", str(frames),
                    "--wav", f"{work}/native50.wav"], check=True)
    with open(f"{work}/native50.wav", "rb") as f:
        data = f.read()[44:]
    wav = struct.unpack(f"<{len(data) // 2}h", data)
    walk = 2 * 960
    walks = [tuple(wav[k * walk:(k + 1) * walk]) for k in range(frames)]
    frame, matched, repeats = 0, 0, 0
    for at in range(0, len(tap) - walk + 1, walk):
        chunk = tuple(tap[at:at + walk])
        f = frame
        while f < frames and walks[f] != chunk:
            f += 1
        if f == frames:
            break
        repeats += 1 if f == frame and matched > 0 else 0
        frame, matched = f, matched + 1
    print(f"web sound: {matched} walks of 960 matched, {repeats} repeated")
    check("the page plays the native walks, in order, without gaps", matched == len(tap) // walk,
          f"({matched} of {len(tap) // walk} walks matched, {repeats} repeated)")
    check("the sound: no error", page.faults() == [], page.faults())

    # 10. Sharing: the key log is what --log-keys writes, and its link, opened
    # in a fresh tab, replays the run at its speed to the same picture.
    def keys_of(link):
        kind, _, value = urllib.parse.urlsplit(link).fragment.partition("=")
        if kind == "keys":
            return urllib.parse.unquote(value)  # as in the query: + is the plus key
        packed = value
        return zlib.decompress(base64.urlsafe_b64decode(packed + "=" * (-len(packed) % 4)), -15).decode()

    def new_tab():
        t = json.load(urllib.request.urlopen(urllib.request.Request(
            f"http://127.0.0.1:{port}/json/new?about:blank", method="PUT")))
        tab = Page(t["webSocketDebuggerUrl"])
        for domain in ("Page", "Runtime", "Log", "ServiceWorker"):
            tab.send(domain + ".enable")
        return tab, t["id"]

    page.open()
    page.until("ondrivex.frame > 5")
    live = [("+", "Equal", "+"), ("+", "Equal", "+"), ("ArrowRight", "ArrowRight", ""),
            ("/", "Slash", "/"), ("ArrowDown", "ArrowDown", ""), (".", "Period", ".")]
    for key, code, text in live[:3]:
        page.key(key, code, text)
        time.sleep(0.25)  # a person's pace: many frames between keys
    page.until("ondrivex.keyLog().split('\\n').length > 3")
    unfinished = page.eval("ondrivex.shareLink()", wait=True)
    for key, code, text in live[3:]:
        page.key(key, code, text)
        time.sleep(0.25)
    page.key("Escape", "Escape")
    page.until("ondrivex.exitCode === 0")
    frames = page.eval("ondrivex.frame")
    page.screenshot(f"{work}/shared.png")
    log = page.eval("ondrivex.keyLog()")
    lines = log.splitlines()
    check("the key log: a header, then a token a key read", len(lines) == 1 + len(live) + 1
          and lines[0].startswith("# ondrivex keys") and lines[-1].endswith("esc"), log)
    with open(f"{work}/shared-keys.txt", "w") as f:
        f.write(log)
    subprocess.run([native, "--backend", "headless", "--fps", "0", "--keys-file", f"{work}/shared-keys.txt",
                    "--screenshot", f"{work}/shared-native.png", "--log-keys", f"{work}/native-keys.txt"],
                   check=True)
    d = differing_pixels(f"{work}/shared.png", f"{work}/shared-native.png")
    check("the key log replays natively to the same picture", d == 0, f"({d} pixels differ)")
    with open(f"{work}/native-keys.txt") as f:
        check("the key log is the one --log-keys writes", f.read().splitlines()[1:] == lines[1:])
    link = page.eval("ondrivex.shareLink()", wait=True)
    check("the link carries the keys", "#keys=" in link or "#z=" in link, link)
    tab, tab_id = new_tab()
    started = time.time()
    tab.open(url=link)
    tab.until("ondrivex.exitCode !== null", 60)
    took = time.time() - started
    check("the link replays to the end", tab.eval("ondrivex.exitCode") == 0 and tab.eval("ondrivex.frame") == frames,
          f"({tab.eval('ondrivex.frame')} frames, not {frames})")
    check("the link replays at the run's speed", took > frames / 70 * 0.8, f"({frames} frames in {took:.1f} s)")
    tab.screenshot(f"{work}/replayed.png")
    d = differing_pixels(f"{work}/shared.png", f"{work}/replayed.png")
    check("the link ends in the same picture", d == 0, f"({d} pixels differ)")
    # A link of a run still going: keys pressed in the replay do nothing, after it they act.
    tab.open(url=unfinished)
    tab.until("ondrivex.frame > 2")
    tab.key("Escape", "Escape")
    replay = sum(int(t[5:]) if t.startswith("wait:") else 1 for t in keys_of(unfinished).split())
    tab.until(f"ondrivex.frame > {replay + 3}")
    check("a key in the replay does nothing", tab.eval("ondrivex.exitCode") is None)
    tab.key("Escape", "Escape")
    check("after the replay, the user's keys act", tab.until("ondrivex.exitCode === 0") is True)
    # Long logs travel deflated; a link that cannot be read starts the run without it.
    keys = " ".join(["+"] * 35) + " wait:2 down down right . wait:3"
    z = zlib.compressobj(9, zlib.DEFLATED, -15)
    packed = base64.urlsafe_b64encode(z.compress(keys.encode()) + z.flush()).decode().rstrip("=")
    tab.open("?fps=0&frames=50#z=" + packed)
    tab.until("ondrivex.exitCode !== null", 30)
    tab.screenshot(f"{work}/deflated.png")
    subprocess.run([native, "--backend", "headless", "--keys", keys, "--frames", "50",
                    "--screenshot", f"{work}/deflated-native.png"], check=True)
    d = differing_pixels(f"{work}/deflated.png", f"{work}/deflated-native.png")
    check("a deflated link replays", d == 0, f"({d} pixels differ)")
    long_link = tab.eval("ondrivex.shareLink()", wait=True)
    check("a long log's link is deflated", "#z=" in long_link and len(long_link) < len(base) + len(keys), long_link)
    # A link that cannot be read, whether it does not decode or the program
    # does not know its keys: one rule, said in the page's words, no run.
    for fragment, why in (("#z=not-a-deflated-text", "it is not a deflated text"),
                          ("#z=%%%", "it is not base64url"), ("#z=" + packed[:-9], "it is not"),
                          ("#keys=foo", "it has no key \u2018foo\u2019")):
        tab.events.clear()
        tab.open(fragment)
        tab.until("ondrivex.exitCode !== null")
        text = tab.eval("document.getElementById('ended-text').textContent") or ""
        check(f"{fragment[:20]}: the link cannot be read: exit 2, why, and a start afresh",
              tab.eval("ondrivex.exitCode") == 2 and text.startswith(
                  "The address is not right: the link's run cannot be read (" + why)
              and tab.eval("document.getElementById('ended-link').textContent") == "Start afresh"
              and tab.eval("document.getElementById('ended-link').getAttribute('href')") == "/index.html",
              text)
        check(f"{fragment[:20]}: nothing thrown", tab.faults() == [], tab.faults())
    tab.open()
    tab.until("ondrivex.frame > 2")
    tab.click("#share")  # headless has no clipboard to give: the link is shown to copy
    shown = tab.until("document.getElementById('share-box').open && document.getElementById('share-link').value"
                      " || null")
    check("the share button shows the link", shown == tab.eval("ondrivex.shareLink()", wait=True), shown)
    # A replay shows that it is one, and skips to its end: the rest of its
    # frames unpaced, to the same picture; after it, the pace and the keys are back.
    bar = "!document.getElementById('replay').hidden && document.getElementById('replay-text').textContent"
    for keys, ends in (("+ + up wait:3000 right / esc", True), ("up wait:1500 right", False)):
        tab.open("#keys=" + urllib.parse.quote(keys))
        check(f"'{keys}': the replay says so", (tab.until(bar, 10) or "").startswith("Replaying the shared run"),
              tab.eval(bar))
        started = time.time()
        tab.click("#skip")
        if ends:
            tab.until("ondrivex.exitCode !== null", 30)
            took = time.time() - started
            check(f"'{keys}': skipped to the end, unpaced", tab.eval("ondrivex.exitCode") == 0 and took < 20,
                  f"({took:.1f} s)")
            tab.screenshot(f"{work}/skipped.png")
            subprocess.run([native, "--backend", "headless", "--fps", "0", "--keys", keys,
                            "--screenshot", f"{work}/skipped-native.png"], check=True)
            d = differing_pixels(f"{work}/skipped.png", f"{work}/skipped-native.png")
            check(f"'{keys}': the same picture", d == 0, f"({d} pixels differ)")
        else:
            check(f"'{keys}': the replay is over", tab.until("document.getElementById('replay').hidden"
                                                             " && ondrivex.frame > 1502", 20) is True)
            rate = tab.rate(1.0)
            check(f"'{keys}': then the retrace's pace again", 55 < rate < 85, f"({rate:.1f} frames a second)")
            tab.key("Escape", "Escape")
            check(f"'{keys}': and the keys are the viewer's", tab.until("ondrivex.exitCode === 0") is True)
    # On a phone with a share sheet the link goes there.
    tab.view(390, 844, 3, True)
    tab.open()
    tab.until("ondrivex.frame > 2")
    tab.eval("navigator.share = (data) => { window.shared = data; return Promise.resolve(); }")
    tab.tap("#share")
    shared = tab.until("window.shared && window.shared.url")
    check("on a phone, share uses the system's share sheet", shared == tab.eval("ondrivex.shareLink()", wait=True)
          and tab.eval("document.getElementById('share-box').open") is False, shared)
    urllib.request.urlopen(f"http://127.0.0.1:{port}/json/close/{tab_id}")

    # 11. The phosphor: the canvas glows as the window's --phosphor does, and
    # screenshot() stays the exact page.
    def colours(path):
        r = subprocess.run(["convert", path, "-format", "%k", "info:"], capture_output=True, text=True)
        return int(r.stdout or "-1")

    def canvas_shot(path):  # what the screen draws from
        url = page.eval("ondrivex.pictureSource()", wait=True)
        with open(path, "wb") as f:
            f.write(base64.b64decode(url.split(",", 1)[1]))

    page.open(page_url({"phosphor": 300}))
    page.until("ondrivex.frame > 30")
    canvas_shot(f"{work}/glow-canvas.png")
    page.screenshot(f"{work}/glow-page.png")
    n_canvas, n_page = colours(f"{work}/glow-canvas.png"), colours(f"{work}/glow-page.png")
    check("phosphor=300: the canvas glows", n_canvas > 8, f"({n_canvas} colours)")
    check("phosphor=300: screenshot() is the page's 3 colours", n_page == 3, f"({n_page} colours)")
    check("phosphor=300: the glow button is pressed", page.eval(
        "document.getElementById('phosphor').getAttribute('aria-pressed')") == "true")
    page.click("#phosphor")
    frame = page.eval("ondrivex.frame")
    page.until(f"ondrivex.frame > {frame + 3}")
    canvas_shot(f"{work}/unglowed.png")
    check("the glow button turns it off", colours(f"{work}/unglowed.png") == 3)
    page.click("#phosphor")
    frame = page.eval("ondrivex.frame")
    page.until(f"ondrivex.frame > {frame + 10}")
    canvas_shot(f"{work}/reglowed.png")
    check("and on again", colours(f"{work}/reglowed.png") > 8)
    page.open(page_url({"phosphor": "slow"}))
    check("a bad phosphor: exit 2, in the page's words", page.eval("ondrivex.exitCode") == 2 and
          "phosphor must be a whole number" in page.eval("document.getElementById('ended-text').textContent"))

    # 12. Record: a GIF of the run by the recorder of --as-shown --record
    # FILE.gif, each frame the picture as shown of its frame (but for the 16
    # levels of its palette, and where a trace meets a line), at the run's speed.
    def close_to(a, b):
        r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "5%", a, b, "null:"], capture_output=True,
                           text=True)
        try:
            return int(float(r.stderr.split()[0])) <= 40
        except (ValueError, IndexError):
            return False

    keys, frames = "+ + up wait:10 / right wait:5 down . wait:4", 43
    script = page.send("Page.addScriptToEvaluateOnNewDocument",
                       source="addEventListener('DOMContentLoaded', () => ondrivex.record())")["identifier"]
    page.open(page_url({"keys": keys, "frames": frames}))
    page.send("Page.removeScriptToEvaluateOnNewDocument", identifier=script)
    page.until("ondrivex.exitCode !== null")
    recorded = page.until("ondrivex.recorded()")
    with open(f"{work}/recorded-end.png", "wb") as f:
        f.write(base64.b64decode(page.eval("ondrivex.shownPng()").split(",", 1)[1]))
    check("the recording is named like a screenshot",
          re.fullmatch(r"ondrivex-\d{8}-\d{6}\.gif", page.eval("ondrivex.recordedName()") or ""))
    with open(f"{work}/recorded.gif", "wb") as f:
        f.write(base64.b64decode((recorded or ",").split(",", 1)[1]))
    os.makedirs(f"{work}/gif", exist_ok=True)
    subprocess.run(["convert", f"{work}/recorded.gif", "-coalesce", f"{work}/gif/%04d.png"], check=True)
    decoded = sorted(os.listdir(f"{work}/gif"))
    subprocess.run([native, "--backend", "headless", "--fps", "0", "--keys", keys, "--frames", str(frames),
                    "--as-shown", "--record", f"{work}/frames"], check=True)
    want = [f"{work}/frames/{n}" for n in sorted(os.listdir(f"{work}/frames"))]
    got = [f"{work}/gif/{n}" for n in decoded]
    # Each decoded frame is the page of a later frame than the one before it, the last the last.
    at, matched = 0, True
    for shot in got:
        while at < len(want) and not close_to(want[at], shot):
            at += 1
        matched = matched and at < len(want)
    check("each frame of the recording is its frame as shown, in order",
          matched and got and close_to(got[-1], want[-1]) and len(got) >= frames // 2, f"({len(got)} frames)")
    size = subprocess.run(["identify", "-format", "%wx%h ", got[-1]], capture_output=True, text=True).stdout
    check("the recording is 640 x 480", size.strip() == "640x480", size)
    check("the recording ends in the picture as shown of the page's end",
          close_to(f"{work}/recorded-end.png", got[-1]))
    delays = [int(d) for d in subprocess.run(["identify", "-format", "%T ", f"{work}/recorded.gif"],
                                             capture_output=True, text=True).stdout.split()]
    check("its delays are 2 cs or more and add up to the run's time",
          delays and min(delays) >= 2 and abs(sum(delays) - frames * 100 / 70) <= 1, delays)
    # Two minutes of recording (unpaced, so in seconds): the program's memory
    # does not grow, nor the script's heap; what grows is the GIF's blobs.
    def memory():
        page.send("HeapProfiler.collectGarbage")
        heap = next(m["value"] for m in page.send("Performance.getMetrics")["metrics"]
                    if m["name"] == "JSHeapUsedSize")
        return heap, page.eval("Module.HEAPU8.length")

    page.send("Performance.enable")
    script = page.send("Page.addScriptToEvaluateOnNewDocument",
                       source="addEventListener('DOMContentLoaded', () => ondrivex.record())")["identifier"]
    page.open(page_url({"keys": "+ + wait:3000 up up / wait:2000 right 0", "frames": 8400, "fps": 0}))
    page.send("Page.removeScriptToEvaluateOnNewDocument", identifier=script)
    page.until("ondrivex.frame > 10")
    heap0, wasm0 = memory()
    page.until("ondrivex.exitCode !== null", 120)
    heap1, wasm1 = memory()
    size = page.eval("ondrivex.recorded().then((u) => u ? u.length * 3 / 4 : 0)", wait=True)
    print(f"web: 2 minutes recorded: a GIF of {size / 1e6:.1f} MB; the script's heap {heap0 / 1e6:.2f} -> "
          f"{heap1 / 1e6:.2f} MB, the program's memory {wasm0 / 1e6:.1f} -> {wasm1 / 1e6:.1f} MB")
    check("recording 2 minutes: the memory stays flat", wasm1 == wasm0 and heap1 - heap0 < 1e6 and size > 0,
          f"({heap0} -> {heap1}, {wasm0} -> {wasm1})")
    page.send("Performance.disable")

    # Record and stop by the button: a red dot and the length while recording.
    page.open()
    page.click("#record")
    page.until("ondrivex.frame > 80")
    label = page.eval("document.getElementById('record').textContent")
    dot = page.eval("getComputedStyle(document.getElementById('record'), '::before').content")
    check("while recording: a red dot and the length", re.fullmatch(r"\d+:\d\d", label or "") and "\u25cf" in dot,
          f"({label!r}, {dot!r})")
    page.click("#record")
    recorded = page.until("ondrivex.recorded()")
    check("stopped by the button: a GIF", (recorded or "").startswith("data:image/gif;base64,R0lGODlh"))
    check("and the button is back", page.eval("document.getElementById('record').textContent") == "rec")
    check("the saved recording is shown by its name", re.fullmatch(
        r"The recording is saved as ondrivex-\d{8}-\d{6}\.gif\.", page.until(told) or ""), page.eval(told))
    page.click("#power")
    page.until("ondrivex.exitCode === 0")
    check("after the end, rec is off", page.eval("document.getElementById('record').disabled") is True)

    # 14. What the page says as it goes: the settings as keys act, a tooltip on
    # every button, help for every button, names that start with what is shown,
    # and axe-core's accessibility rules at the start, in the help, at the end.
    page.view(1000, 900, 1, False)
    page.open()
    page.until("ondrivex.frame > 3")
    settings = ("['vertical', 'horizontal', 'frequency', 'sweep', 'drift']"
                ".map((n) => document.getElementById('v-' + n).textContent).join(' ')")
    check("the panel shows the settings", page.eval(settings) == "100 100 \u00d71 10\u00b0 5\u00b0",
          page.eval(settings))
    for key, code, text in (("ArrowUp", "ArrowUp", ""), ("ArrowUp", "ArrowUp", ""), ("ArrowLeft", "ArrowLeft", ""),
                            ("+", "Equal", "+"), ("/", "Slash", "/"), (".", "Period", ".")):
        page.key(key, code, text)
    check("and follows the keys", page.until(f"{settings} === '110 95 \u00d72 11\u00b0 0\u00b0' || null", 5)
          is not None, page.eval(settings))
    check("every button has a tooltip", page.eval(
        "[...document.querySelectorAll('button')].filter((b) => !b.title).map((b) => b.id || b.textContent)") == [])
    picture = page.eval("[...document.querySelectorAll('#picture button')].map((b) => b.textContent)")
    check("the help covers the PICTURE buttons", page.eval(
        "[...document.querySelectorAll('#help-picture th')].map((t) => t.textContent)") == picture, picture)
    check("each name starts with the word shown", page.eval(
        "[...document.querySelectorAll('button')].filter((b) => /[a-z]/i.test(b.textContent) &&"
        " !(b.getAttribute('aria-label') || b.textContent).toLowerCase().startsWith(b.textContent.toLowerCase()))"
        ".map((b) => b.textContent)") == [])
    check("the screen is in the page's <main>", page.eval("!!document.querySelector('main #scope')") is True)
    # The page shows its API and, of the program, what its build exports; the
    # product has no benchmark. (window.ondrivexRenderer is the tests' own choice.)
    names = page.eval("Object.keys(window).filter((k) => /ondrivex|^Module$/i.test(k) && k !== 'ondrivexRenderer'"
                      " && !(k.startsWith('_ondrivex_') && Module[k] === window[k])).sort().join(' ')")
    check("the page's only names are ondrivex, Module and the build's exports", names == "Module ondrivex", names)
    check("the product has no frameCost", page.eval("'frameCost' in ondrivex") is False)
    axe_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web/node_modules/axe-core/axe.min.js")
    with open(axe_path) as f:
        page.eval(f.read())
    axe = ("axe.run(document, { rules: { 'label-content-name-mismatch': { enabled: true } } })"
           ".then((r) => r.violations.map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', ')))")
    check("axe-core: no violation while running", page.eval(axe, wait=True) == [], page.eval(axe, wait=True))
    page.eval("document.querySelector('#help-open').click()")
    check("axe-core: none in the help", page.eval(axe, wait=True) == [], page.eval(axe, wait=True))
    page.key("Escape", "Escape", vk=27)
    page.key("Escape", "Escape", vk=27)
    page.until("ondrivex.exitCode === 0")
    check("axe-core: none at the end", page.eval(axe, wait=True) == [], page.eval(axe, wait=True))

    # scripts/web.sh --serve itself: the page it builds, gzip-compressed.
    serve = subprocess.Popen(["bash", os.path.join(os.path.dirname(os.path.abspath(__file__)), "../scripts/web.sh"),
                              "--serve", "0", f"{work}/served"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True)
    try:
        address = next((m[1] for m in map(re.compile(r"serving on (http://127\.0\.0\.1:\d+/)").search,
                                          serve.stdout) if m), None)
        encoding, body = None, b""
        if address:
            with urllib.request.urlopen(urllib.request.Request(
                    address + "index.html", headers={"Accept-Encoding": "gzip"})) as r:
                encoding, body = r.headers.get("Content-Encoding"), r.read()
        built = f"{work}/served/index.html"
        check("scripts/web.sh --serve serves the page gzip-compressed", encoding == "gzip" and os.path.exists(built)
              and gzip.decompress(body) == open(built, "rb").read(), (address, encoding))
    finally:
        serve.kill()
        serve.wait()

    # 13. Installable, and offline once visited; a new build replaces the old files.
    page.send("Emulation.clearDeviceMetricsOverride")
    page.open()
    manifest = page.send("Page.getAppManifest")
    fields = json.loads(manifest.get("data") or "{}")
    check("the manifest parses", manifest.get("errors") == [], manifest.get("errors"))
    check("the manifest's fields",
          fields.get("name") == "Ondrivex" and fields.get("display") == "standalone"
          and fields.get("start_url") == "./" and fields.get("theme_color", "").startswith("#")
          and {"192x192", "512x512"} <= {i.get("sizes") for i in fields.get("icons", [])}, fields)
    for icon in fields.get("icons", []):
        with urllib.request.urlopen(urllib.parse.urljoin(base, icon["src"])) as r:
            check(f"the icon {icon['src']} is served", r.status == 200 and r.read(4)[1:4] in (b"PNG", b"svg"))
    page.until("!!navigator.serviceWorker.controller")
    kept = json.dumps("ondrivex " + urllib.parse.urljoin(base, "./") + " ")  # this folder's caches
    build = page.eval(f"navigator.serviceWorker.ready.then(() => caches.keys())"
                      f".then((k) => k.filter((n) => n.startsWith({kept})).join())", wait=True)
    installable = page.send("Page.getInstallabilityErrors").get("installabilityErrors")
    check("installable", installable == [], installable)
    # From a folder deep in a site: every address is relative, the worker's scope is that folder.
    shutil.copytree(page_dir, f"{site}/deep/er")
    served.clear()
    page.open(url=urllib.parse.urljoin(base, "deep/er/"))
    # (The site's worker answers for the folder too until the folder's own is active.)
    scope = page.until("navigator.serviceWorker.getRegistration().then((r) => r && r.active"
                       " && r.scope.endsWith('/deep/er/') && r.scope)")
    pages = [p for p in served if p in ("/deep/er/", "/deep/er/index.html")]
    wasms = [p for p in served if p == "/deep/er/ondrivex.wasm"]
    check("a first visit fetches the page and its WebAssembly once", len(pages) == 1 and len(wasms) == 1, served)
    check("the folder's build and the site's are kept apart", page.eval(
        "caches.keys().then((k) => k.length)", wait=True) == 2)
    check("from a folder: runs, installable, its own worker",
          page.eval("ondrivex.frame") > 0 and scope == urllib.parse.urljoin(base, "deep/er/")
          and page.send("Page.getInstallabilityErrors").get("installabilityErrors") == [], scope)
    page.open()
    page.send("Network.enable")
    page.send("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
              uploadThroughput=-1)
    offline.set()
    page.open(page_url({"keys": "- wait:2", "frames": 5, "fps": 0}))
    page.until("window.ondrivex.exitCode !== null", 30)
    page.screenshot(f"{work}/offline.png")
    subprocess.run([native, "--backend", "headless", "--keys", "- wait:2", "--frames", "5",
                    "--screenshot", f"{work}/offline-native.png"], check=True)
    d = differing_pixels(f"{work}/offline.png", f"{work}/offline-native.png")
    check("offline, the page opens and runs", d == 0, f"({d} pixels differ)")
    offline.clear()
    page.send("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
              uploadThroughput=-1)
    # A network that takes the connection and never answers: the kept copy after about 3 s.
    stalled_lock.acquire()
    stalled.set()
    started = time.time()
    opened = page.open("?frames=3&fps=0")
    took = time.time() - started
    check("a stalled network: the page opens from the kept copy", bool(opened) and took < 15, f"({took:.1f} s)")
    stalled.clear()
    stalled_lock.release()
    # A new build: another page and another worker; the next visit is the new
    # page, and the new worker keeps only the new files.
    with open(f"{site}/index.html", "r+") as f:
        text = f.read().replace("<title>Ondrivex</title>", "<title>Ondrivex, build 2</title>")
        f.seek(0), f.write(text), f.truncate()
    with open(f"{site}/index.html", "rb") as f:
        page_hash = hashlib.sha256(f.read()).hexdigest()
    with open(f"{site}/sw.js", "r+") as f:  # as scripts/web.sh writes it: the build's name, each file's hash
        text = re.sub(r'const BUILD = "(\w+)"', r'const BUILD = "\1-2"', f.read())
        text = re.sub(r'"index\.html": "\w+"', f'"index.html": "{page_hash}"', text)
        f.seek(0), f.write(text), f.truncate()
    page.open()
    check("after a new build, the next visit is the new page",
          page.eval("document.title") == "Ondrivex, build 2", page.eval("document.title"))
    # The page asks for it on every visit. (Under DevTools the old worker holds the
    # update back for up to a minute, until it is stopped as idle.)
    new_caches = page.until(f"caches.keys().then((all) => all.filter((n) => n.startsWith({kept})))"
                            f".then((k) => k.length === 1 && k[0] !== {json.dumps(build)} && k[0]) || null",
                            120)
    check("the new worker keeps only the new build", bool(new_caches) and new_caches.endswith("-2"),
          f"({build} then {page.eval('caches.keys().then((k) => k.join())', wait=True)})")
    offline.set()
    page.open()
    check("offline after the update, the new page",
          page.eval("document.title") == "Ondrivex, build 2", page.eval("document.title"))
    offline.clear()
finally:
    browser.kill()
    browser.wait()
    server.shutdown()
    shutil.rmtree(work, ignore_errors=True)

print(f"web: {passed} passed, {failed} failed")
sys.exit(1 if failed else 0)
