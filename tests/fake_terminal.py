"""A terminal of the test's own, on a pty.

It runs a program as the session of a new pty (the pty is its controlling
terminal, so /dev/tty is the pty), keeps every byte the program writes,
answers the questions a terminal is asked as the test scripts them, types
keys, and changes its size while the program runs: TIOCSWINSZ on the pty,
on which the kernel sends SIGWINCH to the program's process group.

    from fake_terminal import FakeTerminal, SIXEL_XTERM
    term = FakeTerminal([program, "--backend", "terminal"], cols=100, rows=30,
                        cell=(10, 20), answers=SIXEL_XTERM, env={"TERM": "xterm-256color"})
    term.until(lambda t: b"Esc ends" in t.out)
    term.resize(120, 40, cell=(9, 18))
    term.type(b"\\x1b")
    code = term.wait()

An answer is (a regular expression over the bytes written, the reply): the
reply is bytes, or a function of the terminal and the match giving bytes
(None: no reply). Each question is answered once, in the order asked. The
size in pixels is told in the pty's window size only where `pixels_in_winsize`
is set; else the program must ask for it (CSI 14 t).
"""

import base64
import fcntl
import os
import re
import select
import signal
import struct
import termios
import time


def _pixel_size(term, _match):
    return b"\x1b[4;%d;%dt" % (term.rows * term.cell[1], term.cols * term.cell[0])  # height, width


def _kitty_ok(_term, match):
    return b"\x1b_Gi=" + match.group(1) + b";OK\x1b\\"


# The questions every terminal of today answers: its device attributes.
DA1 = rb"\x1b\[c"
# The answers of xterm as a VT340 (sixel, the text area in pixels; no kitty graphics).
SIXEL_XTERM = [(DA1, b"\x1b[?63;1;2;4;6;9;15;22c"), (rb"\x1b\[14t", _pixel_size)]
# The answers of kitty (its graphics, the text area in pixels; no sixel).
KITTY = [(rb"\x1b_Gi=(\d+),[^\x1b]*a=q[^\x1b]*\x1b\\", _kitty_ok), (DA1, b"\x1b[?62;22c"),
         (rb"\x1b\[14t", _pixel_size)]
# A terminal that says only what it is: a VT100 without graphics.
PLAIN = [(DA1, b"\x1b[?1;2c")]


class FakeTerminal:
    def __init__(self, argv, cols=80, rows=24, cell=(10, 20), answers=(), env=None,
                 stderr=None, pixels_in_winsize=False):
        self.cols, self.rows, self.cell = cols, rows, cell
        self.pixels_in_winsize = pixels_in_winsize
        self.answers = [(re.compile(q, re.S), reply) for q, reply in answers]
        self.out = b""        # everything the program wrote
        self.asked = []       # (question, reply) in the order asked
        self._scanned = 0     # where the questions not yet seen start
        self.code = None
        master, slave = os.openpty()
        self.fd = master
        self._set_size()
        full_env = dict(os.environ)
        full_env.update(env or {})
        self.pid = os.fork()
        if self.pid == 0:  # the program, on the pty as its controlling terminal
            try:
                os.close(master)
                os.login_tty(slave)
                if stderr is not None:
                    err = os.open(stderr, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
                    os.dup2(err, 2)
                os.execvpe(argv[0], argv, full_env)
            finally:
                os._exit(127)
        os.close(slave)

    def _set_size(self):
        w, h = (self.cols * self.cell[0], self.rows * self.cell[1]) if self.pixels_in_winsize else (0, 0)
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", self.rows, self.cols, w, h))

    def resize(self, cols, rows, cell=None):
        """The terminal's new size; the program gets SIGWINCH from the kernel."""
        self.cols, self.rows = cols, rows
        if cell is not None:
            self.cell = cell
        self._set_size()

    def type(self, data):
        os.write(self.fd, data)

    def _answer(self):
        while True:
            found = None
            for question, reply in self.answers:
                m = question.search(self.out, self._scanned)
                if m and (found is None or m.start() < found[0].start()):
                    found = (m, reply)
            if found is None:
                self._scanned = max(self._scanned, len(self.out) - 256)  # a question cut in two
                return
            m, reply = found
            self._scanned = m.end()
            data = reply(self, m) if callable(reply) else reply
            self.asked.append((m.group(0), data))
            if data:
                os.write(self.fd, data)

    def pump(self, seconds=0.05):
        """Reads what the program wrote within `seconds`, answering; False once it has closed the pty."""
        if self.fd is None:
            return False
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 1 << 16)
        except OSError:  # EIO: nothing has the pty open any more
            data = b""
        if not data:
            return False
        self.out += data
        self._answer()
        return True

    def until(self, condition, seconds=10):
        """Reads until condition(self) holds (True) or `seconds` pass (False)."""
        end = time.monotonic() + seconds
        while not condition(self):
            if time.monotonic() > end or not self.pump(min(0.05, max(0, end - time.monotonic()))):
                return condition(self)
        return True

    def wait(self, seconds=10):
        """The program's exit code (a signal as its negative), reading meanwhile; None if it runs on."""
        end = time.monotonic() + seconds
        while self.code is None and time.monotonic() < end:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.code = os.waitstatus_to_exitcode(status)
                break
            if not self.pump(0.05):
                time.sleep(0.01)
        while self.code is not None and self.pump(0):
            pass
        return self.code

    def close(self):
        """Ends the program if it still runs (by its pid) and closes the pty."""
        if self.code is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
            self.code = -signal.SIGKILL
        if self.fd is not None:
            os.close(self.fd)
            self.fd = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


def sixel_sizes(data):
    """The width and height each sixel image in `data` says it has (its raster attributes)."""
    return [(int(w), int(h)) for w, h in re.findall(rb'\x1bP[0-9;]*q"1;1;(\d+);(\d+)', data)]


def sixel_undefined_colours(data):
    """For each sixel image in `data`, the colour registers it draws in without
    defining them itself (a terminal would draw those in whatever the register
    held last)."""
    found = []
    for body in re.findall(rb"\x1bP[0-9;]*q(.*?)\x1b\\", data, re.S):
        defined, used = set(), set()
        for number, definition in re.findall(rb"#(\d+)(;[\d;]*)?", body):
            (defined if definition else used).add(int(number))
        found.append(sorted(used - defined))
    return found


class KittyImages:
    """The kitty images a terminal holds, by number: each transmission's chunks
    put together up to its m=0, its size from its PNG (f=100) or its s= and v=;
    a=d,d=I deletes one, clearing the screen all. feed() takes all the bytes
    so far, again and again."""

    ESCAPE = re.compile(rb"\x1b_G([^;\x1b]*)(?:;([A-Za-z0-9+/=]*))?\x1b\\|\x1b\[2J")

    def __init__(self):
        self.images = {}   # number: (width, height)
        self.sent = []     # every image's (width, height), in order
        self._at = 0
        self._keys, self._data = {}, b""

    def feed(self, data):
        for m in self.ESCAPE.finditer(data, self._at):
            self._at = m.end()
            if m.group(0) == b"\x1b[2J":  # clearing the screen takes its images off
                self.images.clear()
                continue
            keys = dict(k.split(b"=", 1) for k in m.group(1).split(b",") if b"=" in k)
            if keys.get(b"a") == b"d" and keys.get(b"d") == b"I":
                self.images.pop(int(keys[b"i"]), None)
                continue
            if keys.get(b"a") == b"T":
                self._keys, self._data = keys, b""
            elif not self._keys or set(keys) != {b"m"}:
                continue
            self._data += m.group(2) or b""
            if keys.get(b"m", b"0") == b"0":
                k = self._keys
                if k.get(b"f") == b"100":
                    png = base64.b64decode(self._data)
                    size = struct.unpack(">II", png[16:24])
                else:
                    size = (int(k[b"s"]), int(k[b"v"]))
                self.images[int(k.get(b"i", b"0"))] = size
                self.sent.append(size)
                self._keys = {}

    def picture(self):
        """The width of the images held and their heights together (strips one under another)."""
        if not self.images:
            return None
        return (max(w for w, _ in self.images.values()), sum(h for _, h in self.images.values()))
