#!/usr/bin/python3
"""A picture of the page as a browser shows it, made the same way every time:
Debian's headless Chromium at WIDTHxHEIGHT CSS pixels on the page served from
127.0.0.1 (a free port), the query's run waited on to its end (give it
frames=N), then the whole viewport captured as a PNG. WIDTHxHEIGHT@SCALE is
a phone: SCALE device pixels a CSS pixel, a touch screen. docs/web.png and
docs/web-phone.png are made by

    scripts/web-shot.py build-web docs/web.png 'keys=wait:12&frames=14' 1280x800
    scripts/web-shot.py build-web docs/web-phone.png 'keys=wait:12&frames=14' 390x844@2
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

size = re.fullmatch(r"(\d+)x(\d+)(?:@(\d+))?", sys.argv[4]) if len(sys.argv) == 5 else None
if not size:
    sys.exit("usage: web-shot.py PAGE_DIR OUT.png QUERY WIDTHxHEIGHT[@SCALE]")
page_dir, out, query = sys.argv[1:4]
width, height = int(size[1]), int(size[2])
scale, phone = int(size[3] or 1), size[3] is not None


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                         functools.partial(Quiet, directory=page_dir))
threading.Thread(target=server.serve_forever, daemon=True).start()
work = tempfile.mkdtemp(prefix="ondrivex-shot-")
# Chromium's temporary files (its singleton socket's folder, which a killed
# browser leaves behind) go into the work folder, removed at the end.
os.makedirs(f"{work}/tmp")
browser = subprocess.Popen(
    ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
     "--remote-debugging-port=0", f"--user-data-dir={work}/profile",
     f"--window-size={width},{height}", "about:blank"],
    stderr=subprocess.PIPE, text=True, env=dict(os.environ, TMPDIR=f"{work}/tmp"))
try:
    # Chromium names its DevTools address on standard error.
    for line in browser.stderr:
        m = re.search(r"DevTools listening on (ws://\S+)", line)
        if m:
            break
    else:
        sys.exit("web-shot.py: Chromium did not start")
    port = re.search(r":(\d+)/", m.group(1)).group(1)
    tabs = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json"))
    ws = websocket.create_connection(next(t for t in tabs if t["type"] == "page")
                                     ["webSocketDebuggerUrl"], timeout=30)
    next_id = 0

    def send(method, **params):
        global next_id
        next_id += 1
        ws.send(json.dumps({"id": next_id, "method": method, "params": params}))
        while True:
            reply = json.loads(ws.recv())
            if reply.get("id") == next_id:
                if "error" in reply:
                    sys.exit(f"web-shot.py: {method}: {reply['error']}")
                return reply.get("result", {})

    def value(expression):
        return send("Runtime.evaluate", expression=expression,
                    returnByValue=True).get("result", {}).get("value")

    send("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=scale,
         mobile=phone)
    send("Emulation.setTouchEmulationEnabled", enabled=phone)
    send("Page.navigate",
         url=f"http://127.0.0.1:{server.server_address[1]}/index.html?{query}")
    end = time.time() + 60
    while not value("!!window.ondrivex && ondrivex.exitCode !== null"):
        if time.time() > end:
            sys.exit("web-shot.py: the run did not end in 60 s (does the query give frames=N?)")
        time.sleep(0.05)
    # Two animation frames: the end's notice is laid out and painted.
    send("Runtime.evaluate", expression="new Promise(r => requestAnimationFrame(() => "
         "requestAnimationFrame(r)))", awaitPromise=True)
    png = base64.b64decode(send("Page.captureScreenshot", format="png")["data"])
    with open(out, "wb") as f:
        f.write(png)
    print(f"{out}: {width}x{height} at scale {scale}, {value('ondrivex.frame')} frames, exit "
          f"{value('ondrivex.exitCode')}")
finally:
    browser.kill()
    browser.wait()
    server.shutdown()
    shutil.rmtree(work, ignore_errors=True)
