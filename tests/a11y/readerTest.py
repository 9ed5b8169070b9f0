#!/usr/bin/python3
"""A screen reader's view of a run, through AT-SPI on a private session bus and a private Xvfb.

Usage: readerTest.py TRACKER_HOST IMAGE [unittest arguments]

Each run archives entries with a stand-in zip that waits at a gate for the test's word, so that
the test reads the windows while the run stands still at a known entry.
"""

import ctypes
import json
import os
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import warnings

HOST = os.path.abspath(sys.argv[1])
IMAGE = os.path.abspath(sys.argv[2])
PRODUCT = os.path.basename(IMAGE)
# Long enough for a loaded machine under the sanitizers; only a broken run ever waits it out.
DEADLINE = 30.0
MODULES = ("libatk-1.0.so", "libatk-bridge-2.0.so", "libbe_atk.so")


def eventually(until, what, deadline=DEADLINE, pump=None):
    end = time.monotonic() + deadline
    while True:
        if pump is not None:
            pump()
        got = until()
        if got:
            return got
        if time.monotonic() > end:
            raise AssertionError("waited %ss for %s" % (deadline, what))
        time.sleep(0.02)


class Xvfb:
    """An X server on a display it picks itself."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            # Kept as it is when its last client leaves, root window properties and all.
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             "-noreset"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while select.select([read], [], [], DEADLINE)[0]:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
            if number.endswith(b"\n"):
                break
        os.close(read)
        if not number.strip():
            self.end()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode().strip()

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


class Session:
    """A session bus of its own in a scratch home, with at-spi2-core's bus launcher on it."""

    def __init__(self, folder, launcher=True):
        self.folder = folder
        self.runtime = os.path.join(folder, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.env = dict(os.environ)
        for name in ("AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(name, None)
        self.env.update(HOME=folder, XDG_RUNTIME_DIR=self.runtime, GSETTINGS_BACKEND="memory",
                        XDG_CONFIG_HOME=os.path.join(folder, "config"),
                        XDG_CACHE_HOME=os.path.join(folder, "cache"))
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
        self.address = self.bus.stdout.readline().decode().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        self.launcher = None
        if launcher:
            # Without a display, the launcher names its bus on no X server's root window, where
            # the other sessions' runs would find it.
            quiet = dict(self.env)
            quiet.pop("DISPLAY", None)
            self.launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher"], env=quiet,
                                             stdout=subprocess.DEVNULL,
                                             stderr=subprocess.DEVNULL)
            eventually(lambda: self.send("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus.NameHasOwner",
                                         "string:org.a11y.Bus").endswith("true"),
                       "the accessibility bus launcher")

    def send(self, destination, path, method, *arguments):
        done = subprocess.run(["dbus-send", "--session", "--print-reply=literal",
                               "--dest=" + destination, path, method] + list(arguments),
                              env=self.env, capture_output=True, text=True, timeout=DEADLINE)
        return done.stdout.strip()

    def setReader(self, on):
        """What a screen reader says when it starts, and the desktop's switch when it is off."""
        for name in ("ScreenReaderEnabled", "IsEnabled"):
            self.send("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                      "string:org.a11y.Status", "string:" + name,
                      "variant:boolean:" + ("true" if on else "false"))

    def accessibilityBus(self):
        """The pid of the accessibility bus's daemon, which the launcher started."""
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open("/proc/%s/stat" % entry) as status:
                    parent = int(status.read().rsplit(")", 1)[1].split()[1])
                with open("/proc/%s/cmdline" % entry, "rb") as line:
                    command = line.read().split(b"\0")
            except OSError:
                continue
            if parent == self.launcher.pid and b"dbus-daemon" in command[0]:
                return int(entry)
        return None

    def end(self):
        # The launcher ends the accessibility bus it started when asked to end (a kill would
        # leave that bus running); the session's bus goes last.
        for process in (self.launcher, self.bus):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(DEADLINE)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.bus.stdout:
            self.bus.stdout.close()


class Run:
    """The host archiving entries with a stand-in zip that waits at a gate for each entry."""

    def __init__(self, folder, entries, env, display):
        self.folder = folder
        self.work = os.path.join(folder, "work")
        tools = os.path.join(folder, "tools")
        os.makedirs(self.work)
        os.makedirs(tools)
        for entry in entries:
            with open(os.path.join(self.work, entry), "w") as out:
                out.write(entry + "\n")
        self.gate = os.path.join(folder, "gate")
        os.mkfifo(self.gate)
        self.started = os.path.join(folder, "started")
        zip_tool = os.path.join(tools, "zip")
        with open(zip_tool, "w") as out:
            out.write("#!/bin/sh\n"
                      "echo x >> '%s'\n"
                      "read verdict < '%s'\n"
                      "[ \"$verdict\" = ok ] && exit 0\n"
                      "echo 'zip: the stand-in fails' >&2\n"
                      "exit 12\n" % (self.started, self.gate))
        os.chmod(zip_tool, stat.S_IRWXU)
        self.journal = os.path.join(folder, "journal")
        self.env = dict(env)
        self.env.update(PATH=tools + os.pathsep + env.get("PATH", "/usr/bin:/bin"),
                        DISPLAY=display)
        self.errors = open(os.path.join(folder, "stderr"), "w+")
        self.process = subprocess.Popen([HOST, "--journal", self.journal, "--display", "x11", IMAGE,
                                         self.work] + list(entries), env=self.env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=self.errors)

    def starts(self):
        """How many entries the stand-in has started on."""
        try:
            with open(self.started) as started:
                return len(started.readlines())
        except FileNotFoundError:
            return 0

    def release(self, entry, verdict, pump=None):
        """Lets the stand-in end on the entry-th entry, archiving (ok) or failing; the one before
        has ended once this one has started, so that the word is this one's."""
        eventually(lambda: self.starts() == entry, "the stand-in on entry %d" % entry, pump=pump)

        def opened():
            try:
                return os.open(self.gate, os.O_WRONLY | os.O_NONBLOCK)
            except OSError:
                return None
        gate = eventually(opened, "the stand-in zip at its gate", pump=pump)
        os.write(gate, (verdict + "\n").encode())
        os.close(gate)

    def maps(self):
        with open("/proc/%d/maps" % self.process.pid) as maps:
            return maps.read()

    def wait(self, pump=None):
        eventually(lambda: self.process.poll() is not None, "the run's end", pump=pump)
        return self.process.returncode

    def said(self):
        """What the run wrote on its standard error."""
        self.errors.seek(0)
        return self.errors.read()

    def events(self, name):
        with open(self.journal) as journal:
            lines = [json.loads(line) for line in journal]
        return [line for line in lines if line["event"] == name]

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.errors.close()


def scratch(case):
    folder = tempfile.mkdtemp(prefix="reader-")
    case.addCleanup(shutil.rmtree, folder, True)
    return folder


def start_image(case, home, image=IMAGE, stderr=subprocess.PIPE):
    """The image started by itself, as from a file manager's double click, on the session's X
    server with home for its HOME; ended with the case."""
    env = dict(SHARED["session"].env, HOME=home, DISPLAY=SHARED["x"].name)
    process = subprocess.Popen([image], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=stderr)
    case.addCleanup(process.wait)
    case.addCleanup(process.kill)
    if process.stderr is not None:
        case.addCleanup(process.stderr.close)
    return process


# The session and X server that the reader of this process sees; AT-SPI's client finds its bus
# once for the whole process, so it is set up before the first look and kept.
SHARED = {}


PR_SET_CHILD_SUBREAPER = 36


def setUpModule():
    # Every daemon the cases start, and those the daemons start (the accessibility bus, the
    # registry), come back to this process if they outlive their parent, for the last check.
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "cannot reap the daemons the test starts")
    folder = tempfile.mkdtemp(prefix="reader-session-")
    SHARED["folder"] = folder
    SHARED["x"] = Xvfb()
    session = Session(folder)
    SHARED["session"] = session
    session.setReader(True)
    os.environ.update(DISPLAY=SHARED["x"].name, DBUS_SESSION_BUS_ADDRESS=session.address,
                      XDG_RUNTIME_DIR=session.runtime, HOME=folder, GSETTINGS_BACKEND="memory")
    session.env["DISPLAY"] = SHARED["x"].name


def left_running():
    """The processes that this one started, or that were handed to it, still running."""
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            break
        if pid == 0:
            break
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as status:
                fields = status.read().rsplit(")", 1)[1].split()
            with open("/proc/%s/cmdline" % entry, "rb") as line:
                command = line.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
        if int(fields[1]) == os.getpid() and fields[0] != "Z":
            found[int(entry)] = command
    return found


def tearDownModule():
    SHARED["session"].end()
    SHARED["x"].end()
    shutil.rmtree(SHARED["folder"], True)
    # What ends by itself once its bus is gone (the registry) is given a moment.
    try:
        eventually(lambda: not left_running(), "the daemons' end", deadline=5)
    except AssertionError:
        pass
    left = left_running()
    for pid in left:
        os.kill(pid, signal.SIGKILL)
    if left:
        raise AssertionError("left running after the test: %s" % left)


class Reader:
    """What a screen reader does: looks through AT-SPI and hears its events."""

    def __init__(self):
        # pyatspi's own calls of AT-SPI's older names.
        warnings.simplefilter("ignore", DeprecationWarning)
        warnings.simplefilter("ignore", ImportWarning)
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, GLib
        import pyatspi
        self.Atspi = Atspi
        self.GLib = GLib
        self.pyatspi = pyatspi
        self.heard = []
        self.kinds = ("object:text-changed:insert", "object:property-change:accessible-value",
                      "window:activate", "window:destroy", "object:state-changed:focused",
                      "object:state-changed:defunct")
        for kind in self.kinds:
            pyatspi.Registry.registerEventListener(self.hear, kind)

    def close(self):
        for kind in self.kinds:
            self.pyatspi.Registry.deregisterEventListener(self.hear, kind)

    def hear(self, event):
        # What the source was is asked at once: an object that ended may answer nothing later.
        source = event.source
        data = event.any_data if isinstance(event.any_data, str) else None
        try:
            self.heard.append((event.type, source.getRoleName(), source.name, data, source))
        except Exception:
            self.heard.append((event.type, None, None, data, source))

    def pump(self):
        context = self.GLib.MainContext.default()
        while context.iteration(False):
            pass

    def application(self, name):
        desktop = self.pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            if application is not None and application.name == name:
                return application
        return None

    def window(self, application, role, name=None):
        """None too once the application has ended."""
        try:
            for window in application:
                if window is not None and window.getRoleName() == role and \
                        (name is None or window.name == name):
                    return window
        except self.GLib.GError:
            pass
        return None

    @staticmethod
    def walk(accessible):
        yield accessible
        for child in accessible:
            if child is not None:
                yield from Reader.walk(child)

    @staticmethod
    def text(accessible):
        return accessible.queryText().getText(0, -1)

    def install_prompt(self, pump=None):
        """The install prompt of the image started by itself, once the reader sees it."""
        def prompt():
            application = self.application(PRODUCT)
            return application is not None and self.window(application, "alert")

        return eventually(prompt, "the install prompt", pump=pump or self.pump)

    def states(self, accessible):
        return {self.pyatspi.stateToString(s) for s in accessible.getState().getStates()}


class ReaderFollowsARun(unittest.TestCase):
    """The status window as a reader reads it, its changes as the run goes, and the alerts a
    reader answers."""

    def setUp(self):
        self.reader = Reader()
        self.addCleanup(self.reader.close)
        self.run_ = Run(scratch(self), ["a", "b", "c"], SHARED["session"].env, SHARED["x"].name)
        self.addCleanup(self.run_.end)

    def wait(self, until, what):
        return eventually(until, what, pump=self.reader.pump)

    def heard(self, kind, role, name=None, data=None):
        return any(e[0] == kind and e[1] == role and (name is None or e[2] == name) and
                   (data is None or e[3] == data) for e in self.reader.heard)

    def heardFrom(self, kind, source):
        return any(e[0] == kind and e[4] == source for e in self.reader.heard)

    def fields(self, frame):
        """Each text of the window by its name, with the label that names it."""
        found = {}
        for accessible in Reader.walk(frame):
            if accessible.getRoleName() != "text":
                continue
            labels = [target for relation in accessible.getRelationSet()
                      if relation.getRelationType() == self.reader.pyatspi.RELATION_LABELLED_BY
                      for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
            found[accessible.name] = (accessible, labels)
        return found

    def bar(self, frame):
        bars = [a for a in Reader.walk(frame) if a.getRoleName() == "progress bar"]
        self.assertEqual(len(bars), 1)
        return bars[0]

    def value(self, bar):
        value = bar.queryValue()
        return value.currentValue, value.maximumValue, self.reader.Atspi.Value.get_text(bar)

    def answerAlert(self, application, text):
        alert = self.wait(lambda: self.reader.window(application, "alert"), "the alert")
        self.assertIn(text, alert.description)
        name = alert.name
        self.assertTrue(name)
        self.assertIn("modal", self.reader.states(alert))
        buttons = [a for a in Reader.walk(alert) if a.getRoleName() == "push button"]
        self.assertEqual([b.name for b in buttons], ["OK"])
        action = buttons[0].queryAction()
        self.assertEqual([action.getName(i) for i in range(action.nActions)], ["click"])
        self.wait(lambda: "focused" in self.reader.states(buttons[0]), "the default button's focus")
        self.wait(lambda: self.heard("window:activate", "alert", name), "the alert's activation")
        self.wait(lambda: self.heard("object:state-changed:focused", "push button", "OK"),
                  "the button's focus announced")
        self.assertTrue(action.doAction(0))
        self.wait(lambda: self.reader.window(application, "alert") is None, "the alert's end")
        self.wait(lambda: self.heardFrom("object:state-changed:defunct", alert),
                  "the alert's end announced")

    def test_reads_the_window_hears_its_changes_and_answers_the_alerts(self):
        application = self.wait(lambda: self.reader.application(PRODUCT), "the application")
        frame = self.wait(lambda: self.reader.window(application, "frame", PRODUCT + " Status"),
                          "the status window")
        self.wait(lambda: self.run_.starts() == 1, "the first entry")
        # The fields are labelled read-only texts, as a GTK window of the same layout shows them.
        fields = self.wait(lambda: len(self.fields(frame)) == 4 and self.fields(frame),
                           "the four fields")
        self.assertEqual(set(fields), {"File name", "Directory", "Last Error", "Running"})
        for name, (text, labels) in fields.items():
            self.assertEqual([label.getRoleName() for label in labels], ["label"], name)
            self.assertEqual(Reader.text(labels[0]), name)
            states = self.reader.states(text)
            self.assertIn("read only", states, name)
            self.assertNotIn("editable", states, name)
        self.wait(lambda: Reader.text(fields["File name"][0]) == "a", "the first file's name")
        self.assertEqual(Reader.text(fields["Directory"][0]), self.run_.work)
        labels = [Reader.text(a) for a in Reader.walk(frame) if a.getRoleName() == "label"]
        self.assertTrue(any(label.startswith(PRODUCT + " ") for label in labels), labels)
        bar = self.bar(frame)
        self.assertEqual(bar.name, "File count")
        # The count shows the index from 0, the bar a step for each entry begun.
        self.wait(lambda: self.value(bar) == (1.0, 3.0, "0 of 3"), "the first count")

        self.run_.release(1, "ok", self.reader.pump)
        self.wait(lambda: Reader.text(fields["File name"][0]) == "b", "the second file's name")
        self.wait(lambda: self.value(bar) == (2.0, 3.0, "1 of 3"), "the second count")
        self.wait(lambda: self.heard("object:text-changed:insert", "text", "File name", "b"),
                  "the name's change announced")
        self.wait(lambda: self.heard("object:property-change:accessible-value", "progress bar",
                                     "File count"), "the count's change announced")

        self.run_.release(2, "fail", self.reader.pump)
        self.answerAlert(application, "Error during creation of zip archive")
        # Answered, the alert lets the run go on to the last entry.
        self.run_.release(3, "ok", self.reader.pump)
        self.answerAlert(application, "1 error detected")
        self.run_.wait(self.reader.pump)
        self.wait(lambda: self.heardFrom("object:state-changed:defunct", frame),
                  "the status window's end")
        alerts = self.run_.events("alert")
        self.assertEqual(len(alerts), 2)
        for alert in alerts:
            self.assertEqual((alert["answer"], alert["source"]), (0, "a screen reader"))


class ReaderAnswersTheInstallPrompt(unittest.TestCase):
    """The image started by itself asks whether to install itself: a reader hears the question,
    finds the default button focused, and presses the other one."""

    def test_a_reader_presses_a_button_that_is_not_the_default(self):
        reader = Reader()
        self.addCleanup(reader.close)
        home = scratch(self)
        image = start_image(self, home)
        alert = reader.install_prompt()
        self.assertEqual(alert.name, PRODUCT)
        self.assertIn("Please move the " + PRODUCT, alert.description)
        buttons = {b.name: b for b in Reader.walk(alert) if b.getRoleName() == "push button"}
        self.assertEqual(set(buttons), {"Don't Touch Me !", "Install Myself !"})
        eventually(lambda: "focused" in reader.states(buttons["Install Myself !"]),
                   "the default button's focus", pump=reader.pump)
        self.assertNotIn("focused", reader.states(buttons["Don't Touch Me !"]))
        self.assertTrue(buttons["Don't Touch Me !"].queryAction().doAction(0))
        eventually(lambda: image.poll() is not None, "the image's end", pump=reader.pump)
        self.assertEqual(image.returncode, 0, image.stderr.read())
        self.assertFalse(os.path.exists(os.path.join(home, "config", "add-ons", "Tracker",
                                                     PRODUCT)))


class ReaderHearsTheFirstWindow(unittest.TestCase):
    """The first window of a fresh run, the status window of a run or the install prompt of the
    image started by itself, is announced as it shows, its activation sent once the reader can
    hear it, in every run."""

    RUNS = 20

    def test_the_first_window_is_heard_in_every_fresh_run(self):
        reader = Reader()
        self.addCleanup(reader.close)
        # A reader listens to more than the test reads; a listener registered as the run starts
        # changes what the registry tells the bridge meanwhile.
        reader.pyatspi.Registry.registerEventListener(reader.hear, "object:children-changed")
        self.addCleanup(reader.pyatspi.Registry.deregisterEventListener, reader.hear,
                        "object:children-changed")
        pump = reader.pump
        unheard = []

        def heard(role, name):
            return any(e[0] == "window:activate" and e[1] == role and e[2] == name
                       for e in reader.heard)

        for number in range(self.RUNS):
            reader.heard.clear()
            if number % 2 == 0:
                run = Run(scratch(self), ["a"], SHARED["session"].env, SHARED["x"].name)
                self.addCleanup(run.end)
                eventually(lambda: run.starts() == 1, "the entry", pump=pump)
                role, name = "frame", PRODUCT + " Status"
            else:
                image = start_image(self, scratch(self), stderr=subprocess.DEVNULL)
                role, name = "alert", PRODUCT
            try:
                eventually(lambda: heard(role, name), "the first window's activation",
                           deadline=5, pump=pump)
            except AssertionError:
                unheard.append((number, name))
            if number % 2 == 0:
                run.release(1, "ok", pump)
                self.assertEqual(run.wait(pump), 0, run.said())
                run.end()
            else:
                alert = reader.install_prompt(pump)
                first = [b for b in Reader.walk(alert) if b.name == "Don't Touch Me !"][0]
                self.assertTrue(first.queryAction().doAction(0))
                eventually(lambda: image.poll() is not None, "the image's end", pump=pump)
        self.assertEqual(unheard, [], "runs whose first window was not heard, of %d" % self.RUNS)


class Keyboard:
    """Keys typed as a person types them, through XTest (libXtst through ctypes)."""

    def __init__(self, display):
        self.x = ctypes.CDLL("libX11.so.6")
        self.xtest = ctypes.CDLL("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                 ctypes.c_ulong]
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("no X display " + display)

    def type(self, *names):
        for name in names:
            code = self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(name.encode()))
            for down in (1, 0):
                self.xtest.XTestFakeKeyEvent(self.display, code, down, 0)
            self.x.XSync(self.display, 0)

    def close(self):
        self.x.XCloseDisplay(self.display)


class KeyboardAnswersTheInstallPrompt(unittest.TestCase):
    """The install prompt from the keyboard alone: Tab moves the focus to "Don't Touch Me !", which
    a reader hears, and Space presses it: nothing is installed."""

    def test_tab_and_space_choose_the_first_button(self):
        reader = Reader()
        self.addCleanup(reader.close)
        keyboard = Keyboard(SHARED["x"].name)
        self.addCleanup(keyboard.close)
        home = scratch(self)
        image = start_image(self, home)
        pump = reader.pump
        alert = reader.install_prompt(pump)
        buttons = {b.name: b for b in Reader.walk(alert) if b.getRoleName() == "push button"}
        first, default = buttons["Don't Touch Me !"], buttons["Install Myself !"]
        eventually(lambda: "focused" in reader.states(default), "the default button's focus",
                   pump=pump)
        keyboard.type("Tab")
        eventually(lambda: "focused" in reader.states(first), "the focus on the first button",
                   pump=pump)
        self.assertNotIn("focused", reader.states(default))
        eventually(lambda: any(e[0] == "object:state-changed:focused" and e[4] == first
                               for e in reader.heard), "the focus's move announced", pump=pump)
        keyboard.type("space")
        eventually(lambda: image.poll() is not None, "the image's end", pump=pump)
        self.assertEqual(image.returncode, 0, image.stderr.read())
        self.assertFalse(os.path.exists(os.path.join(home, "config", "add-ons")))
        self.assertTrue(os.path.exists(IMAGE))


class ReaderHearsTheKeys(unittest.TestCase):
    """A reader's keystroke listener, registered through pyatspi's registry, hears every key typed
    into our windows, and a key it takes (its own command) is not the window's."""

    def test_a_keystroke_listener_hears_the_keys_and_keeps_what_it_takes(self):
        reader = Reader()
        self.addCleanup(reader.close)
        keys = []

        def listen(event):
            keys.append((event.type, event.id, event.event_string))
            # Return is the reader's own: the prompt never sees it.
            return event.event_string == "Return"

        pyatspi = reader.pyatspi
        pyatspi.Registry.registerKeystrokeListener(listen, mask=pyatspi.allModifiers())
        self.addCleanup(pyatspi.Registry.deregisterKeystrokeListener, listen,
                        mask=pyatspi.allModifiers())
        keyboard = Keyboard(SHARED["x"].name)
        self.addCleanup(keyboard.close)
        home = scratch(self)
        # A copy, which "Install Myself !" would move instead of the build's image.
        image_copy = os.path.join(home, PRODUCT)
        shutil.copy2(IMAGE, image_copy)
        image = start_image(self, home, image_copy)
        pump = reader.pump
        alert = reader.install_prompt(pump)
        default = [b for b in Reader.walk(alert) if b.name == "Install Myself !"][0]
        eventually(lambda: "focused" in reader.states(default), "the default button's focus",
                   pump=pump)
        pressed, released = pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT
        keyboard.type("a")
        eventually(lambda: (pressed, 0x61, "a") in keys and (released, 0x61, "a") in keys,
                   "the key a pressed and released", pump=pump)
        keyboard.type("Return")
        eventually(lambda: (released, 0xff0d, "Return") in keys, "Return", pump=pump)
        self.assertIn((pressed, 0xff0d, "Return"), keys)
        end = time.monotonic() + 0.5
        while time.monotonic() < end:
            pump()
            time.sleep(0.02)
        self.assertIsNone(image.poll(), "the prompt took the Return that the reader kept")
        keyboard.type("Tab", "space")
        eventually(lambda: image.poll() is not None, "the image's end", pump=pump)
        self.assertEqual(image.returncode, 0, image.stderr.read())
        self.assertTrue(os.path.exists(image_copy), "installed")
        self.assertIn((pressed, 0xff09, "Tab"), keys)


class ReaderMeasuresAtTheDesktopsScale(unittest.TestCase):
    """What a reader (and a magnifier following it) is told of where the status window and its
    views lie is what the X server shows: the server's pixels, at the desktop's scale."""

    def setResources(self, text):
        x = SHARED["x"].name
        subprocess.run(["xprop", "-display", x, "-root", "-f", "RESOURCE_MANAGER", "8s", "-set",
                        "RESOURCE_MANAGER", text], check=True, timeout=DEADLINE)
        self.addCleanup(subprocess.run, ["xprop", "-display", x, "-root", "-remove",
                                         "RESOURCE_MANAGER"], timeout=DEADLINE)

    @staticmethod
    def geometry(name):
        """The X window's place on the screen and its size, as xwininfo reads them."""
        done = subprocess.run(["xwininfo", "-display", SHARED["x"].name, "-name", name],
                              capture_output=True, text=True, timeout=DEADLINE)
        fields = dict(line.strip().split(":", 1) for line in done.stdout.splitlines()
                      if ":" in line)
        return tuple(int(fields[key]) for key in ("Absolute upper-left X",
                                                  "Absolute upper-left Y", "Width", "Height"))

    def measure(self, dpi):
        """The frame's extents as a reader reads them, the X window's, and the bar's extents."""
        self.setResources("Xft.dpi:\t%d\n" % dpi)
        reader = Reader()
        self.addCleanup(reader.close)
        run = Run(scratch(self), ["a"], SHARED["session"].env, SHARED["x"].name)
        self.addCleanup(run.end)
        pump = reader.pump
        application = eventually(lambda: reader.application(PRODUCT), "the application",
                                 pump=pump)
        frame = eventually(lambda: reader.window(application, "frame", PRODUCT + " Status"),
                           "the status window", pump=pump)
        eventually(lambda: run.starts() == 1, "the entry", pump=pump)
        bars = eventually(lambda: [a for a in Reader.walk(frame)
                                   if a.getRoleName() == "progress bar"], "the bar", pump=pump)
        screen = reader.pyatspi.DESKTOP_COORDS

        def extents(accessible):
            box = accessible.queryComponent().getExtents(screen)
            return (box.x, box.y, box.width, box.height)
        shown = extents(frame)
        placed = self.geometry(PRODUCT + " Status")
        bar = extents(bars[0])
        run.release(1, "ok")
        self.assertEqual(run.wait(pump), 0, run.said())
        return shown, placed, bar

    def test_the_status_window_and_its_views_on_screen(self):
        sizes = {}
        for dpi in (96, 192):
            with self.subTest(dpi=dpi):
                shown, placed, bar = self.measure(dpi)
                self.assertEqual(shown, placed)
                x, y, width, height = shown
                bx, by, bwidth, bheight = bar
                self.assertTrue(x <= bx and bx + bwidth <= x + width and
                                y <= by and by + bheight <= y + height, (shown, bar))
                sizes[dpi] = (width, height, bwidth, bheight)
        # At twice the density each length is about twice as long: the layout follows the font's
        # measures, which a font of twice the size keeps only roughly.
        for single, double in zip(sizes.get(96, ()), sizes.get(192, ())):
            self.assertTrue(1.8 <= double / single <= 2.2, sizes)


def loaded(maps):
    return [module for module in MODULES if module in maps]


class NothingLoadedWithoutReader(unittest.TestCase):
    """Where nobody can read the windows, neither ATK nor its bridge is loaded; where a reader
    can, both are. Each case runs one entry and looks at the host's mappings while it waits."""

    def check(self, env, display, expected):
        run = Run(scratch(self), ["a"], env, display)
        self.addCleanup(run.end)
        eventually(lambda: run.starts() == 1, "the entry")
        maps = run.maps()
        run.release(1, "ok")
        self.assertEqual(run.wait(), 0, run.said())
        self.assertEqual(loaded(maps), list(MODULES) if expected else [])
        self.assertEqual(run.events("bar")[-1]["value"], 1)

    def privateSession(self, launcher=True):
        session = Session(scratch(self), launcher)
        self.addCleanup(session.end)
        return session

    def test_a_session_that_says_a_reader_listens_loads_the_bridge(self):
        self.check(SHARED["session"].env, SHARED["x"].name, True)

    def test_no_bridge_is_loaded(self):
        on = SHARED["session"].env
        no_session = dict(on)
        no_session.pop("DBUS_SESSION_BUS_ADDRESS")
        no_session["XDG_RUNTIME_DIR"] = scratch(self)
        cases = [
            ("NO_AT_BRIDGE=1", dict(on, NO_AT_BRIDGE="1")),
            ("no session bus", no_session),
            ("a session bus without the accessibility bus", self.privateSession(False).env),
            ("a session whose accessibility is off", self.privateSession().env),
        ]
        for name, env in cases:
            with self.subTest(name):
                self.check(env, SHARED["x"].name, False)

    def test_a_stopped_session_bus_is_not_waited_on(self):
        session = self.privateSession()
        session.bus.send_signal(signal.SIGSTOP)
        self.addCleanup(session.bus.send_signal, signal.SIGCONT)
        self.check(session.env, SHARED["x"].name, False)

    def test_a_display_that_names_an_accessibility_bus_loads_the_bridge(self):
        # With no session bus to ask, the bus that the X display names (for a program run as
        # another user, say) is the one a reader listens on.
        x = Xvfb()
        self.addCleanup(x.end)
        address = SHARED["session"].send("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")
        subprocess.run(["xprop", "-display", x.name, "-root", "-f", "AT_SPI_BUS", "8s", "-set",
                        "AT_SPI_BUS", address], check=True, timeout=DEADLINE)
        env = dict(SHARED["session"].env)
        env.pop("DBUS_SESSION_BUS_ADDRESS")
        env["XDG_RUNTIME_DIR"] = scratch(self)
        self.check(env, x.name, True)


class LossEndsNothing(unittest.TestCase):
    """The accessibility bus or the reader going away ends nothing; the X server going away ends
    the run as it does without a reader."""

    def setUp(self):
        self.session = Session(scratch(self))
        self.addCleanup(self.session.end)
        self.session.setReader(True)
        self.x = Xvfb()
        self.addCleanup(self.x.end)
        self.session.env["DISPLAY"] = self.x.name

    def start(self):
        run = Run(scratch(self), ["a", "b"], self.session.env, self.x.name)
        self.addCleanup(run.end)
        eventually(lambda: run.starts() == 1, "the first entry")
        eventually(lambda: all(m in run.maps() for m in MODULES), "the bridge loaded")
        eventually(lambda: '"%s Status"' % PRODUCT in subprocess.run(
            ["xwininfo", "-display", self.x.name, "-root", "-tree"], capture_output=True,
            text=True, timeout=DEADLINE).stdout, "the status window on the X server")
        return run

    def test_the_accessibility_bus_going_away(self):
        run = self.start()
        bus = self.session.accessibilityBus()
        self.assertIsNotNone(bus)
        os.kill(bus, signal.SIGKILL)
        self.session.launcher.kill()
        run.release(1, "ok")
        run.release(2, "ok")
        self.assertEqual(run.wait(), 0, run.said())
        self.assertEqual(run.events("bar")[-1]["value"], 2)

    def test_a_reader_that_stops_or_dies(self):
        # A reader that listens to every change, then stops reading or ends, holds up nothing.
        listener = ("import sys, warnings\n"
                    "warnings.simplefilter('ignore')\n"
                    "import pyatspi\n"
                    "for kind in ('object', 'window', 'focus'):\n"
                    "    pyatspi.Registry.registerEventListener(lambda event: None, kind)\n"
                    "print('listening', flush=True)\n"
                    "pyatspi.Registry.start()\n")
        for name, number in (("stopped", signal.SIGSTOP), ("killed", signal.SIGKILL)):
            with self.subTest(name):
                reader = subprocess.Popen([sys.executable, "-c", listener], env=self.session.env,
                                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
                self.addCleanup(reader.wait)
                self.addCleanup(reader.kill)
                self.assertEqual(reader.stdout.readline().strip(), b"listening")
                run = self.start()
                os.kill(reader.pid, number)
                run.release(1, "ok")
                run.release(2, "ok")
                self.assertEqual(run.wait(), 0, run.said())
                self.assertEqual(run.events("bar")[-1]["value"], 2)
                reader.stdout.close()

    def test_the_x_server_going_away(self):
        run = self.start()
        self.x.end()
        run.release(1, "ok")
        run.release(2, "ok")
        self.assertEqual(run.wait(), 0, run.said())
        self.assertEqual(run.events("bar")[-1]["value"], 2)
        self.assertIn("no longer on the X display", run.said())


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
