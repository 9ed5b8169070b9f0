#!/usr/bin/python3
"""Runs a command as the reaper of every process that it starts, and fails once it ends if any of
them still runs: each one left is named and ended.

Usage: leavesNothing.py COMMAND [ARGUMENT...]

A daemon that a test starts and forgets (a bus whose launcher was killed, a server) outlives its
test and the whole run, and is then this process's child: the kernel hands every orphan of the
command's tree to the nearest reaper above it.
"""

import ctypes
import os
import signal
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36
# A process that is ending by itself as the command ends is given this long.
GRACE = 2.0


def children():
    """The processes whose parent this one is, zombies reaped."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            break
        if pid == 0:
            break
    found = []
    me = os.getpid()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == me and fields[0] != "Z":
            found.append(int(entry))
    return found


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as line:
            return line.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"


def main():
    if len(sys.argv) < 2:
        sys.stderr.write(__doc__)
        return 2
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        sys.stderr.write("leavesNothing: cannot become the reaper of the command's processes: %s\n"
                         % os.strerror(ctypes.get_errno()))
        return 1
    command = subprocess.Popen(sys.argv[1:])
    # Interrupted, the command ends first, as it would in the foreground.
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, lambda number, frame: command.send_signal(number))
    status = command.wait()
    deadline = time.monotonic() + GRACE
    while children() and time.monotonic() < deadline:
        time.sleep(0.05)
    left = []
    # An ended process's own children come here in turn.
    for _ in range(10):
        found = children()
        if not found:
            break
        for pid in found:
            left.append("%d %s" % (pid, command_line(pid)))
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.05)
    code = status if status >= 0 else 128 - status
    if left:
        sys.stderr.write("leavesNothing: %d process(es) outlived %s, now ended:\n  %s\n"
                         % (len(left), sys.argv[1], "\n  ".join(left)))
        return code if code != 0 else 1
    return code


if __name__ == "__main__":
    sys.exit(main())
