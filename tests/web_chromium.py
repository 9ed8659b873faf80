#!/usr/bin/env python3
"""The page as a person uses it: Debian's headless Chromium, driven over its
DevTools protocol, on the page served from 127.0.0.1 by a server this test
starts and always stops. Scripted runs must give the native headless
screenshots pixel for pixel; keys, buttons and the ends must act.

    web_chromium.py PAGE_DIR ONDRIVEX
"""
import base64
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

import websocket
import zlib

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


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def handle(self):
        if not offline.is_set():  # offline: every connection is dropped unanswered
            super().handle()


# A copy of the page, so that a new build can be made of it; and a switch for the network.
site = os.path.join(work, "site")
shutil.copytree(page_dir, site)
offline = threading.Event()
handler = functools.partial(Quiet, directory=site)
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
threading.Thread(target=server.serve_forever, daemon=True).start()
base = f"http://127.0.0.1:{server.server_address[1]}/index.html"

browser = subprocess.Popen(
    ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--remote-debugging-port=0",
     f"--user-data-dir={work}/profile", "--window-size=1000,900", "about:blank"],
    stderr=subprocess.PIPE, text=True)


class Page:
    """One tab, spoken to over the DevTools protocol."""

    def __init__(self, ws_url):
        self.ws = websocket.create_connection(ws_url, timeout=30)
        self.next_id = 0

    def send(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            reply = json.loads(self.ws.recv())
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
        self.send("Page.navigate", url=url or base + query)
        self.until("window.ondrivex && (ondrivex.frame > 0 || ondrivex.exitCode !== null)")

    def screenshot(self, path):
        url = self.eval("ondrivex.screenshot()", wait=True)
        with open(path, "wb") as f:
            f.write(base64.b64decode(url.split(",", 1)[1]))

    def key(self, key, code, text="", modifiers=0):
        for kind in ("keyDown", "keyUp"):
            params = {"type": kind, "key": key, "code": code, "modifiers": modifiers}
            if text and kind == "keyDown":
                params["text"] = text
            self.send("Input.dispatchKeyEvent", **params)

    def click(self, selector):
        box = self.eval(f"(() => {{ const r = document.querySelector({json.dumps(selector)})"
                        ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        for kind in ("mousePressed", "mouseReleased"):
            self.send("Input.dispatchMouseEvent", type=kind, x=box[0], y=box[1], button="left",
                      clickCount=1)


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


try:
    port = None
    for line in browser.stderr:
        m = re.search(r"DevTools listening on ws://127\.0\.0\.1:(\d+)/", line)
        if m:
            port = m.group(1)
            break
    targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list"))
    page = Page(next(t for t in targets if t["type"] == "page")["webSocketDebuggerUrl"])
    page.send("Page.enable")
    page.send("ServiceWorker.enable")  # without it, a new worker may never start under DevTools

    # 1. Scripted runs: the page's picture equals the native one, pixel for pixel.
    plus35 = " ".join(["+"] * 35)
    cases = [("", 2), ("wait:35", 37), ("/ / / / / / / / / / / / / / + + wait:3", 30),
             ("down down down down right right right right right right . wait:10", 40),
             (plus35 + " wait:2", 40), ("- wait:2", 5), ("ctrl-c up up left", 9)]
    for n, (keys, frames) in enumerate(cases):
        query = "?" + urllib.parse.urlencode({"keys": keys, "frames": frames, "fps": 0})
        page.open(query)
        page.until("window.ondrivex.exitCode !== null", 30)
        check(f"scripted '{keys}' ends", page.eval("ondrivex.exitCode") == 0)
        page.screenshot(f"{work}/web{n}.png")
        subprocess.run([native, "--backend", "headless", "--keys", keys, "--frames", str(frames),
                        "--screenshot", f"{work}/native{n}.png"], check=True)
        d = differing_pixels(f"{work}/web{n}.png", f"{work}/native{n}.png")
        check(f"scripted '{keys}' equals the native picture", d == 0, f"({d} pixels differ)")

    # 2. Live keys, at the retrace's own pace: "-" makes the spot, Esc ends with 0.
    page.open()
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

    # 3. The buttons type what the keys type.
    page.open()
    page.until("ondrivex.frame > 5")
    page.click("button[data-key='-']")
    page.until("ondrivex.frame > 20")
    page.screenshot(f"{work}/button.png")
    check("the frequency - button collapses the trace", green_pixels(f"{work}/button.png") == 0)
    page.click("#power")
    check("the power button ends with exit 0", page.until("ondrivex.exitCode === 0") is True)

    # 4. The break and the missing coprocessor.
    page.open()
    page.until("ondrivex.frame > 3")
    page.key("Pause", "Pause", modifiers=2)
    check("Ctrl+Pause is the break: exit 255", page.until("ondrivex.exitCode === 255") is True)
    check("the break writes ^C", page.eval("ondrivex.output") == "^C\n", page.eval("ondrivex.output"))
    page.open("?87=N")
    check("87=N: exit 255", page.until("ondrivex.exitCode === 255") is True)
    check("87=N: the message", page.eval("ondrivex.output") == "Numeric co-processor required\n")

    # 5. The picture is 4:3 on a phone held either way.
    for w, h in ((390, 844), (844, 390), (1000, 900)):
        page.send("Emulation.setDeviceMetricsOverride", width=w, height=h, deviceScaleFactor=2,
                  mobile=w < 900)
        page.open()
        page.until("ondrivex.frame > 2")
        cw, ch = page.eval("(() => { const r = document.getElementById('scope')"
                           ".getBoundingClientRect(); return [r.width, r.height]; })()")
        check(f"the picture is 4:3 at {w}x{h}", abs(cw * 3 - ch * 4) <= 4 and cw > 0, f"({cw}x{ch})")
        if (w, h) == (1000, 900):
            page.send("Page.captureScreenshot")  # the page as it looks, for the README

    # 7. Sharing: the key log is what --log-keys writes, and its link, opened
    # in a fresh tab, replays the run at its speed to the same picture.
    def keys_of(link):
        fragment = urllib.parse.parse_qs(urllib.parse.urlsplit(link).fragment)
        if "keys" in fragment:
            return fragment["keys"][0]
        packed = fragment["z"][0]
        return zlib.decompress(base64.urlsafe_b64decode(packed + "=" * (-len(packed) % 4)), -15).decode()

    def new_tab():
        t = json.load(urllib.request.urlopen(urllib.request.Request(
            f"http://127.0.0.1:{port}/json/new?about:blank", method="PUT")))
        tab = Page(t["webSocketDebuggerUrl"])
        tab.send("Page.enable")
        tab.send("ServiceWorker.enable")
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
    tab.eval(f"window.ondrivexShare.line({json.dumps(keys)})")
    long_link = tab.eval("ondrivex.shareLink()", wait=True)
    check("a long log's link is deflated", "#z=" in long_link and len(long_link) < len(base) + len(keys), long_link)
    tab.open("#z=not-a-deflated-text")
    tab.until("ondrivex.frame > 2")
    check("a bad link: said, and the run starts", "cannot be read" in tab.eval("document.getElementById('output').textContent"))
    tab.click("#share")  # headless has no clipboard to give: the link is shown to copy
    shown = tab.until("!document.getElementById('share-box').hidden && document.getElementById('share-link').value")
    check("the share button shows the link", shown == tab.eval("ondrivex.shareLink()", wait=True), shown)
    urllib.request.urlopen(f"http://127.0.0.1:{port}/json/close/{tab_id}")

    # 6. Installable, and offline once visited; a new build replaces the old files.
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
    build = page.eval("navigator.serviceWorker.ready.then(() => caches.keys())"
                      ".then((k) => k.join())", wait=True)
    installable = page.send("Page.getInstallabilityErrors").get("installabilityErrors")
    check("installable", installable == [], installable)
    page.send("Network.enable")
    page.send("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
              uploadThroughput=-1)
    offline.set()
    page.open("?" + urllib.parse.urlencode({"keys": "- wait:2", "frames": 5, "fps": 0}))
    page.until("window.ondrivex.exitCode !== null", 30)
    page.screenshot(f"{work}/offline.png")
    subprocess.run([native, "--backend", "headless", "--keys", "- wait:2", "--frames", "5",
                    "--screenshot", f"{work}/offline-native.png"], check=True)
    d = differing_pixels(f"{work}/offline.png", f"{work}/offline-native.png")
    check("offline, the page opens and runs", d == 0, f"({d} pixels differ)")
    offline.clear()
    page.send("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
              uploadThroughput=-1)
    # A new build: another page and another worker; the next visit is the new
    # page, and the new worker keeps only the new files.
    with open(f"{site}/index.html", "r+") as f:
        text = f.read().replace("<title>Ondrivex</title>", "<title>Ondrivex, build 2</title>")
        f.seek(0), f.write(text), f.truncate()
    with open(f"{site}/sw.js", "r+") as f:
        text = re.sub(r'const BUILD = "(\w+)"', r'const BUILD = "\1-2"', f.read())
        f.seek(0), f.write(text), f.truncate()
    page.open()
    check("after a new build, the next visit is the new page",
          page.eval("document.title") == "Ondrivex, build 2", page.eval("document.title"))
    # The page asks for it on every visit. (Under DevTools the old worker holds the
    # update back for up to a minute, until it is stopped as idle.)
    new_caches = page.until(f"caches.keys().then((k) => k.length === 1 && k[0] !== {json.dumps(build)}"
                            " && k[0]) || null", 120)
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
