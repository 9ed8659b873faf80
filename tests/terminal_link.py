#!/usr/bin/env python3
"""The terminal backend behind a slow or stalled link: the program runs on a
pty of this test's own whose other side is read at a limited rate (as an ssh
link of 30 KB/s would), or not at all (a stalled link, a paused pane).

  slow link, sixel: 700 frames take their 10 s at 70 Hz; Esc ends the run at
    once; the picture's bytes never lag far behind
  stalled, each of the break (Ctrl-\\), SIGTERM and SIGHUP: the run ends
    within a second, and once the link reads again the terminal is given
    back (the alternate screen left)

  terminal_link.py ONDRIVEX
"""
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time

BIN = sys.argv[1]
failures = []


def check(name, ok, detail=''):
    print(('ok     ' if ok else 'FAILED ') + name + (f' ({detail})' if detail else ''))
    if not ok:
        failures.append(name)


class Link:
    """The program on a pty; its output read at `rate` bytes a second (0: not read)."""

    def __init__(self, args, rate):
        self.rate = rate
        self.out = bytearray()
        pid, fd = pty.fork()
        if pid == 0:
            os.environ.update(TERM='xterm-256color', LANG='C.UTF-8')
            os.environ.pop('ESCDELAY', None)
            try:
                os.execv(BIN, [BIN, '--backend', 'terminal'] + args)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        # 120 x 40 cells of 10 x 20 pixels.
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack('HHHH', 40, 120, 1200, 800))
        self.status = None
        self.ended = None
        self.budget = 0.0
        self.last = time.monotonic()
        self.answered = 0  # device attributes asked and answered

    def pump(self, seconds):
        """Reads (within the rate) and answers for `seconds`, or until the program ends."""
        end = time.monotonic() + seconds
        while time.monotonic() < end and self.status is None:
            now = time.monotonic()
            self.budget = min(self.budget + (now - self.last) * self.rate, max(self.rate / 50, 1))
            self.last = now
            if self.rate and self.budget >= 1:
                r, _, _ = select.select([self.fd], [], [], 0.005)
                if r:
                    try:
                        data = os.read(self.fd, int(self.budget))
                    except OSError:
                        data = b''
                    self.out += data
                    self.budget -= len(data)
                    while self.out.count(b'\x1b[c') > self.answered:
                        os.write(self.fd, b'\x1b[?63;4c')  # a terminal with sixel
                        self.answered += 1
            else:
                time.sleep(0.005)
            self.reap()

    def reap(self):
        if self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status, self.ended = status, time.monotonic()

    def wait(self, seconds):
        """Waits for the end without reading; the time it took, or None."""
        start = time.monotonic()
        while time.monotonic() - start < seconds:
            self.reap()
            if self.status is not None:
                return self.ended - start
            time.sleep(0.005)
        return None

    def drain(self):
        """Reads what is left, as a link that reads again."""
        while True:
            r, _, _ = select.select([self.fd], [], [], 0.3)
            if not r:
                return
            try:
                data = os.read(self.fd, 65536)
            except OSError:
                return
            if not data:
                return
            self.out += data

    def close(self):
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.fd)


# 1. A slow link: 700 frames at 70 Hz take 10 s however slowly the terminal reads.
link = Link(['--symbols', 'sixel', '--frames', '700'], 30_000)
start = time.monotonic()
link.pump(20)
took = (link.ended or time.monotonic()) - start
check('slow link: 700 frames end', link.status is not None and os.WIFEXITED(link.status))
check('slow link: 700 frames take their 10 s', 9.5 <= took <= 12, f'{took:.2f} s')
rate = len(link.out) / took
check('slow link: no more than the link carries', rate <= 33_000, f'{rate:.0f} B/s')
images = link.out.count(b'\x1bP')
check('slow link: pictures drawn', images >= 10, f'{images} images')
link.close()

# 2. Esc on the slow link: the run ends at once.
link = Link(['--symbols', 'sixel'], 30_000)
link.pump(3)
os.write(link.fd, b'\x1b')
sent = time.monotonic()
link.pump(3)
took = (link.ended or time.monotonic()) - sent
check('slow link: Esc ends the run at once', link.status is not None and took < 0.5, f'{took:.3f} s')
check('slow link: exit 0 on Esc', link.status is not None and os.WEXITSTATUS(link.status) == 0)
link.close()

# 3. A stalled link: the break, SIGTERM and SIGHUP end the run within a second,
#    and the terminal is given back once the link reads again.
for how in ('break', 'SIGTERM', 'SIGHUP'):
    link = Link(['--symbols', 'sixel'], 30_000)
    link.pump(1)  # the picture up
    link.rate = 0  # then the link stops reading
    time.sleep(1)  # long enough for the queues to fill
    if how == 'break':
        os.write(link.fd, b'\x1c')
    else:
        os.kill(link.pid, getattr(signal, how))
    took = link.wait(5)
    check(f'stalled link: {how} ends the run within a second', took is not None and took < 1,
          'still running' if took is None else f'{took:.3f} s')
    if how != 'SIGHUP':  # a hang-up has no terminal to give back
        link.drain()
        tail = bytes(link.out[-4096:])
        check(f'stalled link: {how}: the terminal given back', b'\x1b[?1049l' in tail[-100:],
              repr(tail[-60:]))
    link.close()

print(f'terminal link: {len(failures)} failed')
sys.exit(1 if failures else 0)
