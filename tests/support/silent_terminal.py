#!/usr/bin/env python3
"""A terminal that never answers: runs a command on a pseudo-terminal of its
own inside the terminal it is started in, and relays the bytes both ways,
dropping every device attributes question the command writes (ESC [ c,
ESC [ 0 c, ESC [ > c, ESC [ > 0 c), so that no answer ever comes back, as
through a relay, a serial line or a terminal that ignores the question.

Usage: silent_terminal.py COMMAND [ARG...]
"""
import fcntl
import os
import pty
import re
import select
import signal
import sys
import termios
import tty

QUESTION = re.compile(rb"\x1b\[>?0?c")
# A tail that may be the start of a question cut by the read.
PARTIAL = re.compile(rb"\x1b(\[(>?0?)?)?$")


def copy_size(fd):
    size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, size)


def main():
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp(sys.argv[1], sys.argv[1:])
    copy_size(fd)
    signal.signal(signal.SIGWINCH, lambda *_: copy_size(fd))
    saved = termios.tcgetattr(0)
    tty.setraw(0)
    held = b""
    try:
        while True:
            try:
                ready, _, _ = select.select([0, fd], [], [])
            except InterruptedError:
                continue
            if fd in ready:
                try:
                    data = os.read(fd, 65536)
                except OSError:
                    break
                if not data:
                    break
                data = QUESTION.sub(b"", held + data)
                cut = PARTIAL.search(data)
                held = data[cut.start():] if cut else b""
                data = data[:cut.start()] if cut else data
                os.write(1, data)
            if 0 in ready:
                data = os.read(0, 65536)
                if not data:
                    break
                os.write(fd, data)
    finally:
        termios.tcsetattr(0, termios.TCSADRAIN, saved)
        os.waitpid(pid, 0)


main()
