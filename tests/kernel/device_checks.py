#!/usr/bin/env python3
"""The program's uinput devices under a real kernel, read back as a desktop or a game reads them:
evdev for what the kernel passes on, SDL2 for what a game sees. Runs as root inside the test
machine that tests/suites/kernel.sh boots (the uinput module is not loaded yet when it starts).
Each case starts the program with its own settings file, sends UDP datagrams to 127.0.0.1 and
watches the devices. Prints "ok: ..." or "FAILED: ..." per check and "N passed, M failed".

  device_checks.py --program KESTROVA --sdl-reader SDL_PAD_READER --results DIR [CASE...]
"""

import argparse
import ctypes
import errno
import json
import os
import re
import select
import signal
import socket
import subprocess
import sys
import threading
import time
import traceback

import evdev
from evdev import ecodes as ec

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "readme"))
import readme_commands  # noqa: E402  (the README's command lines)

# --- what the program is told --------------------------------------------------------------------

# GamePad "hold" bits.
A, B, X, Y = 0x8000, 0x4000, 0x2000, 0x1000
L, R, ZL, ZR = 0x20, 0x10, 0x80, 0x40
UP, DOWN, LEFT, RIGHT = 0x200, 0x100, 0x800, 0x400
HOME, MINUS, PLUS, TV = 0x2, 0x4, 0x8, 0x10000


def key(scan, extended=False):
    """Assignment code of a keyboard key: its set 1 scan code, and the E0 prefix."""
    return (scan << 16) | (0x01000000 if extended else 0)


MOUSE_X_PLUS, MOUSE_X_MINUS, MOUSE_Y_PLUS, MOUSE_Y_MINUS = 1, 2, 3, 4
CLICK_1, CLICK_5 = 0x02010000, 0x02050000
WHEEL_UP, WHEEL_DOWN = 0x02060000, 0x02070000


def joystick_button(n):
    return 0x1000 + n


def joystick_axis(index, minus=False):
    return 0x1801 + 2 * index + (1 if minus else 0)


def joystick_hat(hat, direction):
    return 0x1820 + 4 * (hat - 1) + "NESW".index(direction)


XBOX, DS4 = 0x2000, 0x4000
PAD_A, DS4_CROSS = XBOX + 0x01, DS4 + 0x03  # DS4 offset 1 is Triangle, 3 is Cross


def stick(base, index=0):
    """The codes of a pad's left (0) or right (1) stick halves, by the stick direction they serve."""
    first = base + 0x21 + 4 * index
    return {"Right": first, "Left": first + 1, "Up": first + 2, "Down": first + 3}


def stick_bindings(prefix, halves):
    return {f"{prefix}{direction}": code for direction, code in halves.items()}


MOUSE_STICK = {"Right": MOUSE_X_PLUS, "Left": MOUSE_X_MINUS, "Up": MOUSE_Y_MINUS, "Down": MOUSE_Y_PLUS}


def settings_xml(gamepad, pro=None):
    """A settings file: GamePad and Pro Controller 1 bindings by control name; the rest keep the
    program's start-up bindings (keys and mouse)."""
    lines = ['<?xml version="1.0" encoding="utf-8"?>', '<Setting os="Windows">', "  <WiiUGamePad>"]
    lines += [f'    <Button name="{name}" value="{code}" />' for name, code in gamepad.items()]
    lines.append("  </WiiUGamePad>")
    if pro:
        lines += ["  <WiiUProControllers>", '    <WiiUProController order="1">']
        lines += [f'      <Button name="{name}" value="{code}" />' for name, code in pro.items()]
        lines += ["    </WiiUProController>", "  </WiiUProControllers>"]
    lines.append("</Setting>")
    return "\n".join(lines) + "\n"


def message(hold=0, lx=0.0, ly=0.0, rx=0.0, ry=0.0, pro_left=(0.0, 0.0), pro_right=(0.0, 0.0)):
    """One datagram: the GamePad and Pro Controller 1 in full, so nothing stays from before."""
    return json.dumps({
        "wiiUGamePad": {"hold": hold, "lStickX": lx, "lStickY": ly, "rStickX": rx, "rStickY": ry},
        "wiiUProControllers": [{"order": 1, "hold": 0, "lStickX": pro_left[0], "lStickY": pro_left[1],
                                "rStickX": pro_right[0], "rStickY": pro_right[1]}],
    }, separators=(",", ":")).encode()


NEUTRAL = message()

KEYBOARD = "Kestrova keyboard"
MOUSE = "Kestrova mouse"
JOYSTICK = "Kestrova virtual joystick"
XBOX_PAD = "Kestrova virtual Xbox 360 pad"
DS4_PAD = "Kestrova virtual DualShock 4 pad"
ALL_DEVICES = {KEYBOARD, MOUSE, JOYSTICK, XBOX_PAD, DS4_PAD}

# Everything a device can be driven with, in one file: GamePad to keys, mouse, wheel and the
# joystick, Pro Controller 1's sticks to the two pads' left sticks.
MIXED = settings_xml(
    {"A": key(0x10), "B": PAD_A, "X": DS4_CROSS, "Y": joystick_button(5), "L": CLICK_1, "ZL": WHEEL_UP,
     "ZR": WHEEL_DOWN, "Up": joystick_hat(1, "N"), "Right": joystick_hat(1, "E"),
     **stick_bindings("LStick", MOUSE_STICK),
     "RStickRight": joystick_axis(0), "RStickLeft": joystick_axis(0, True),
     "RStickUp": joystick_axis(1), "RStickDown": joystick_axis(1, True)},
    {**stick_bindings("LStick", stick(XBOX)), **stick_bindings("RStick", stick(DS4))})


# --- the machine ---------------------------------------------------------------------------------

def load_module(path):
    """insmod without tools: finit_module(2) on the file."""
    libc = ctypes.CDLL(None, use_errno=True)
    fd = os.open(path, os.O_RDONLY | os.O_CLOEXEC)
    try:
        if libc.syscall(313, fd, b"", 0) != 0 and ctypes.get_errno() != errno.EEXIST:  # SYS_finit_module
            raise OSError(ctypes.get_errno(), "finit_module " + path)
    finally:
        os.close(fd)


def kestrova_devices():
    """Name -> /dev/input/eventN of every Kestrova device there now."""
    found = {}
    for entry in os.listdir("/sys/class/input"):
        if not entry.startswith("event"):
            continue
        try:
            with open(f"/sys/class/input/{entry}/device/name") as f:
                name = f.read().strip()
        except OSError:
            continue
        if name.startswith("Kestrova") and os.path.exists("/dev/input/" + entry):
            found[name] = "/dev/input/" + entry
    return found


def devices_when_there(expected, seconds=10):
    """The Kestrova devices once every expected one is there, or what is there after seconds."""
    deadline = time.monotonic() + seconds
    while True:
        found = kestrova_devices()
        if set(found) >= expected or time.monotonic() > deadline:
            return found
        time.sleep(0.02)


def wait_for(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.02)


class DeviceWatch:
    """Every input device the kernel adds, from its uevents: none is missed, however short-lived."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_NETLINK, socket.SOCK_DGRAM, 15)  # NETLINK_KOBJECT_UEVENT
        self.sock.setsockopt(socket.SOL_SOCKET, 33, 4 << 20)  # SO_RCVBUFFORCE
        self.sock.bind((0, 1))
        self.added = []
        self.running = True
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        while self.running:
            ready, _, _ = select.select([self.sock], [], [], 0.1)
            if not ready:
                continue
            fields = dict(part.split("=", 1) for part in self.sock.recv(65536).decode(errors="replace").split("\0")
                          if "=" in part)
            if fields.get("ACTION") == "add" and fields.get("SUBSYSTEM") == "input" and "NAME" in fields:
                self.added.append(fields["NAME"].strip('"'))

    def stop(self):
        time.sleep(0.3)  # the last uevents of an exit
        self.running = False
        self.thread.join()
        self.sock.close()
        return [name for name in self.added if name.startswith("Kestrova")]


def record(specs):
    """The recorder process (device_checks.py --record NAME=PATH...): prints "ready" once the devices
    are open, then one line per event, "NAME<tab>TYPE<tab>CODE<tab>VALUE<tab>SYN", when the frame's
    SYN_REPORT arrives; ends when its standard input closes or every device is gone. It runs at a
    real-time priority above the program's threads and sleeps on nothing but the devices: on the
    program's processor it reads each frame as soon as the program's write returns, before the
    program can remove the device (the kernel drops what a reader has not read by then)."""
    os.sched_setscheduler(0, os.SCHED_FIFO, os.sched_param(50))
    # Nothing of the recorder may have to be paged in from the host while the program goes on.
    ctypes.CDLL(None, use_errno=True).mlockall(3)  # MCL_CURRENT | MCL_FUTURE
    devices = {}
    for spec in specs:
        name, path = spec.split("=", 1)
        device = evdev.InputDevice(path)
        devices[device.fd] = (device, name, [])
    # A removed device's file stays open until the end: closing an evdev file waits for an RCU
    # grace period, time in which the program could remove the next device unread.
    listening = set(devices)
    print("ready", flush=True)
    while listening:
        ready, _, _ = select.select([0, *listening], [], [])
        if 0 in ready and not os.read(0, 4096):
            return 0
        for fd in ready:
            if fd == 0:
                continue
            device, name, frame = devices[fd]
            try:
                for event in device.read():
                    if event.type == ec.EV_SYN and event.code == ec.SYN_REPORT:
                        for type_, code, value in frame:
                            print(f"{name}\t{type_}\t{code}\t{value}\t{event.value}")
                        frame.clear()
                    elif event.type != ec.EV_SYN:
                        frame.append((event.type, event.code, event.value))
            except BlockingIOError:
                pass
            except OSError as e:
                if e.errno != errno.ENODEV:
                    raise
                listening.discard(fd)
        sys.stdout.flush()
    return 0


class EventRecorder:
    """The events of some devices, read by a recorder process (see record), one frame at a time.
    Each event is kept with the value of the SYN_REPORT that ended its frame: 0 for frames the
    program wrote, 1 for the kernel's own (key repeat, and the keys it lets go of when a device is
    removed). cpu: the processor the recorder runs on (the program's, when the program is pinned)."""

    def __init__(self, paths, cpu=None):
        self.events = []  # (device name, type, code, value, frame's SYN value)
        self.lock = threading.Lock()
        self.process = subprocess.Popen(
            [sys.executable, os.path.abspath(__file__), "--record", *(f"{n}={p}" for n, p in paths.items())],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
            preexec_fn=(lambda: os.sched_setaffinity(0, {cpu})) if cpu is not None else None)
        first = self.process.stdout.readline().strip()
        if first != "ready":
            self.process.kill()
            raise AssertionError(f"the event recorder did not start ({first!r})")
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        for line in self.process.stdout:
            name, *numbers = line.rstrip("\n").split("\t")
            with self.lock:
                self.events.append((name, *map(int, numbers)))

    def seen(self, name, type_, code, value=None, since=0):
        with self.lock:
            return any(n == name and t == type_ and c == code and (value is None or v == value)
                       for n, t, c, v, _ in self.events[since:])

    def mark(self):
        with self.lock:
            return len(self.events)

    def values(self, name, type_, code, syn=None, since=0):
        with self.lock:
            return [v for n, t, c, v, s in self.events[since:]
                    if n == name and t == type_ and c == code and (syn is None or s == syn)]

    def stop(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.thread.join(5)


class Program:
    """The program, headless with uinput output on a UDP port, with a settings file (as user, on
    processor cpu, when given); what it prints goes to the results."""

    def __init__(self, ctx, name, settings=None, port=None, user=None, cpu=None):
        self.port = port  # with none given, port 0: wait_ready reads the one it picked
        home = os.path.join(os.environ.get("TMPDIR", "/tmp"), name)
        os.makedirs(os.path.join(home, "config"), exist_ok=True)
        # Whole pointer moves per message, so each message's REL_X/REL_Y can be checked as it is.
        args = [ctx.program, "--headless", "--client", "homebrew", "--port", str(port or 0), "--output", "uinput",
                "--pointer-smoothing", "off"]
        if settings is not None:
            path = os.path.join(home, "settings.xml")
            with open(path, "w") as f:
                f.write(settings)
            args += ["--settings", path]
        if user is not None:
            for folder, _, _ in os.walk(home):
                os.chown(folder, user, user)

        def preexec():
            if cpu is not None:
                os.sched_setaffinity(0, {cpu})  # its threads inherit it
            if user is not None:
                os.setgroups([])
                os.setgid(user)
                os.setuid(user)
        self.out_path = os.path.join(ctx.results, name + ".out")
        self.err_path = os.path.join(ctx.results, name + ".err")
        self.out = open(self.out_path, "w")
        self.err = open(self.err_path, "w")
        env = {"PATH": "/usr/bin:/bin", "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
               "LANG": "C.UTF-8"}
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=self.out, stderr=self.err, env=env,
                                        preexec_fn=preexec)
        self.sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.recorders = []

    def record(self, paths, cpu=None):
        """An EventRecorder of these devices, stopped by close before the program is."""
        recorder = EventRecorder(paths, cpu)
        self.recorders.append(recorder)
        return recorder

    def output(self):
        return read_text(self.out_path)

    def errors(self):
        return read_text(self.err_path)

    def wait_ready(self, seconds=30):
        def listening():
            if self.process.poll() is not None:
                raise AssertionError(f"kestrova ended at start ({self.process.returncode}): {self.errors()}")
            return listening_port(self.errors())
        self.port = wait_for(listening, seconds, "kestrova to listen")

    def send(self, datagram):
        self.sender.sendto(datagram, ("127.0.0.1", self.port))

    def send_until(self, datagram, predicate, what, seconds=10):
        """UDP may be dropped and the first texts may come before the devices: send until seen."""
        def sent_and_seen():
            self.send(datagram)
            return predicate()
        return wait_for(sent_and_seen, seconds, what)

    def stop(self):
        """SIGINT; the exit status (None when it did not end within 20 s, then it is killed)."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        try:
            return self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None

    def wait(self, seconds=20):
        try:
            return self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    def close(self):
        for recorder in self.recorders:
            recorder.stop()
        self.recorders = []
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.out.close()
        self.err.close()
        self.sender.close()


def listening_port(errors):
    """The UDP port that the program's line on standard error names; None before that line."""
    found = re.search(r"^kestrova: listening on UDP port (\d+)\n", errors, re.M)
    return int(found.group(1)) if found else None


def read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def sdl_button_order(codes):
    """Key codes in the order SDL2 (and joydev) number a joystick's buttons: from BTN_JOYSTICK up to
    KEY_MAX - 1, then from 0 up to BTN_JOYSTICK - 1."""
    return (sorted(c for c in codes if ec.BTN_JOYSTICK <= c < ec.KEY_MAX)
            + sorted(c for c in codes if c < ec.BTN_JOYSTICK))


def key_name(code):
    name = ec.KEY.get(code, ec.BTN.get(code, str(code)))
    return name if isinstance(name, str) else "/".join(name)


def kernel_codes(path, kind):
    """The codes of one event type a device declares, as the kernel lists them in sysfs (python-evdev
    stops short of KEY_MAX): hexadecimal words, the highest first."""
    words = read_text(f"/sys/class/input/{os.path.basename(path)}/device/capabilities/{kind}").split()
    bits = 0
    for word in words:
        bits = (bits << 64) | int(word, 16)
    return {code for code in range(bits.bit_length()) if bits >> code & 1}


def axis_ranges(path):
    device = evdev.InputDevice(path)
    try:
        return {code: (info.min, info.max) for code, info in device.capabilities().get(ec.EV_ABS, [])}
    finally:
        device.close()


def device_info(path):
    device = evdev.InputDevice(path)
    try:
        return device.info
    finally:
        device.close()


# --- the cases -----------------------------------------------------------------------------------

def case_without_uinput_module(ctx):
    """Before the uinput module is loaded: --output uinput ends with status 1 and names /dev/uinput."""
    ctx.check("(precondition) the uinput module is not loaded yet", not os.path.exists("/dev/uinput"))
    k = Program(ctx, "no-uinput-module")
    try:
        status = k.wait()
        text = k.errors() + k.output()
        ctx.report("message without the uinput module", text.strip())
        ctx.check("no uinput module: exit status 1", status == 1, f"status {status}")
        ctx.check("no uinput module: the message names /dev/uinput", "/dev/uinput" in text, text)
    finally:
        k.close()


def case_load_uinput(ctx):
    """Not a check: every later case needs the module (a failure here fails the case)."""
    load_module("/run/kernel-modules/uinput.ko")
    wait_for(lambda: os.path.exists("/dev/uinput"), 10, "/dev/uinput")


def case_uinput_refused(ctx):
    """/dev/uinput for root alone (0600) and the program run as nobody: exit 1, permission refused."""
    os.chown("/dev/uinput", 0, 0)
    os.chmod("/dev/uinput", 0o600)
    k = Program(ctx, "uinput-refused", user=65534)
    try:
        status = k.wait()
        text = k.errors() + k.output()
        ctx.report("message when /dev/uinput is refused", text.strip())
        ctx.check("uinput refused: exit status 1", status == 1, f"status {status}")
        ctx.check("uinput refused: the message names /dev/uinput and says permission is refused",
                  "/dev/uinput" in text and re.search(r"permission", text, re.I), text)
    finally:
        k.close()


def case_devices_and_identities(ctx):
    """Bindings to every kind of output: the four devices with their names, ids and capabilities."""
    k = Program(ctx, "identities", MIXED)
    try:
        k.wait_ready()
        found = devices_when_there(ALL_DEVICES)
        if not ctx.check("the five devices appear with their names", set(found) == ALL_DEVICES, sorted(found)):
            return
        keyboard, mouse = found[KEYBOARD], found[MOUSE]
        letters = {getattr(ec, "KEY_" + c) for c in "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}
        mouse_buttons = {ec.BTN_LEFT, ec.BTN_RIGHT, ec.BTN_MIDDLE, ec.BTN_SIDE, ec.BTN_EXTRA}
        keys = kernel_codes(keyboard, "key")
        ctx.check("keyboard: every letter key", not letters - keys, sorted(letters - keys))
        ctx.check("keyboard: no mouse buttons", not keys & mouse_buttons, sorted(keys & mouse_buttons))
        ctx.check("keyboard: no motion or wheel", ec.EV_REL not in kernel_codes(keyboard, "ev"))
        ctx.check("mouse: buttons 1 to 5 and no keyboard keys", kernel_codes(mouse, "key") == mouse_buttons,
                  sorted(kernel_codes(mouse, "key")))
        rel = kernel_codes(mouse, "rel")
        ctx.check("mouse: REL_X, REL_Y, REL_WHEEL and REL_HWHEEL",
                  {ec.REL_X, ec.REL_Y, ec.REL_WHEEL, ec.REL_HWHEEL} <= rel, sorted(rel))
        ctx.check("keyboard and mouse: no absolute axes (a relative pointer)",
                  ec.EV_ABS not in kernel_codes(keyboard, "ev") | kernel_codes(mouse, "ev"))

        joystick = found[JOYSTICK]
        info = device_info(joystick)
        ctx.check("joystick: id 1234:bead", (info.vendor, info.product) == (0x1234, 0xBEAD), str(info))
        buttons = kernel_codes(joystick, "key")
        ctx.check("joystick: 128 buttons", len(buttons) == 128, len(buttons))
        ctx.check("joystick: every button code lies below KEY_MAX (readers stop before it)",
                  buttons and max(buttons) < ec.KEY_MAX, sorted(c for c in buttons if c >= ec.KEY_MAX))
        axes = axis_ranges(joystick)
        sticks = {code: span for code, span in axes.items() if code <= ec.ABS_RUDDER}
        hats = {code: span for code, span in axes.items() if ec.ABS_HAT0X <= code <= ec.ABS_HAT3Y}
        ctx.check("joystick: ABS_X to ABS_RUDDER, 0..32767",
                  sticks == {code: (0, 32767) for code in range(ec.ABS_X, ec.ABS_RUDDER + 1)}, sticks)
        ctx.check("joystick: four hats, -1..1",
                  hats == {code: (-1, 1) for code in range(ec.ABS_HAT0X, ec.ABS_HAT3Y + 1)}, hats)
        ctx.check("joystick: no axes besides them", set(axes) == set(sticks) | set(hats), sorted(axes))

        pads = [
            (XBOX_PAD, (0x045E, 0x028E),
             {ec.BTN_A, ec.BTN_B, ec.BTN_X, ec.BTN_Y, ec.BTN_TL, ec.BTN_TR, ec.BTN_SELECT, ec.BTN_START, ec.BTN_MODE,
              ec.BTN_THUMBL, ec.BTN_THUMBR},
             {ec.ABS_X: (-32767, 32767), ec.ABS_Y: (-32767, 32767), ec.ABS_RX: (-32767, 32767),
              ec.ABS_RY: (-32767, 32767), ec.ABS_Z: (0, 255), ec.ABS_RZ: (0, 255), ec.ABS_HAT0X: (-1, 1),
              ec.ABS_HAT0Y: (-1, 1)}),
            (DS4_PAD, (0x054C, 0x05C4),
             {ec.BTN_SOUTH, ec.BTN_EAST, ec.BTN_NORTH, ec.BTN_WEST, ec.BTN_TL, ec.BTN_TR, ec.BTN_TL2, ec.BTN_TR2,
              ec.BTN_SELECT, ec.BTN_START, ec.BTN_MODE, ec.BTN_THUMBL, ec.BTN_THUMBR},
             {ec.ABS_X: (0, 255), ec.ABS_Y: (0, 255), ec.ABS_RX: (0, 255), ec.ABS_RY: (0, 255), ec.ABS_Z: (0, 255),
              ec.ABS_RZ: (0, 255), ec.ABS_HAT0X: (-1, 1), ec.ABS_HAT0Y: (-1, 1)}),
        ]
        for name, ids, needed_buttons, ranges in pads:
            info = device_info(found[name])
            ctx.check(f"{name}: bus USB, id {ids[0]:04x}:{ids[1]:04x}",
                      (info.bustype, info.vendor, info.product) == (ec.BUS_USB, *ids), str(info))
            missing = needed_buttons - kernel_codes(found[name], "key")
            ctx.check(f"{name}: its pad buttons", not missing, sorted(missing))
            seen_ranges = axis_ranges(found[name])
            ctx.check(f"{name}: sticks, triggers and d-pad with their ranges", seen_ranges == ranges, seen_ranges)
        ctx.check("a clean stop after the devices were made", k.stop() == 0, k.errors())
    finally:
        k.close()


def case_events(ctx):
    """A table of datagrams and the evdev event each must give."""
    k = Program(ctx, "events", MIXED)
    try:
        k.wait_ready()
        found = devices_when_there(ALL_DEVICES)
        assert set(found) >= ALL_DEVICES, f"devices: {sorted(found)}"
        button_5 = sdl_button_order(kernel_codes(found[JOYSTICK], "key"))[4]
        recorder = k.record(found)
        rows = [
            # (what, datagram, device, type, code, value)
            ("GamePad A held: KEY_Q down", message(A), KEYBOARD, ec.EV_KEY, ec.KEY_Q, 1),
            ("GamePad A let go: KEY_Q up", NEUTRAL, KEYBOARD, ec.EV_KEY, ec.KEY_Q, 0),
            ("left stick right: REL_X +6 (speed 12 x 0.5)", message(lx=1.0), MOUSE, ec.EV_REL, ec.REL_X, 6),
            ("left stick up: REL_Y -6", message(ly=1.0), MOUSE, ec.EV_REL, ec.REL_Y, -6),
            ("L held: BTN_LEFT down", message(L), MOUSE, ec.EV_KEY, ec.BTN_LEFT, 1),
            ("L let go: BTN_LEFT up", NEUTRAL, MOUSE, ec.EV_KEY, ec.BTN_LEFT, 0),
            ("ZL: wheel up one notch", message(ZL), MOUSE, ec.EV_REL, ec.REL_WHEEL, 1),
            ("ZL: high-resolution wheel +120", message(ZL), MOUSE, ec.EV_REL, ec.REL_WHEEL_HI_RES, 120),
            ("ZR: wheel down one notch", message(ZR), MOUSE, ec.EV_REL, ec.REL_WHEEL, -1),
            ("Y held: joystick button 5 (SDL's fifth) down", message(Y), JOYSTICK, ec.EV_KEY, button_5, 1),
            ("Y let go: joystick button 5 up", NEUTRAL, JOYSTICK, ec.EV_KEY, button_5, 0),
            ("right stick right: joystick ABS_X at its maximum", message(rx=1.0), JOYSTICK, ec.EV_ABS, ec.ABS_X, 32767),
            ("right stick left: joystick ABS_X at its minimum", message(rx=-1.0), JOYSTICK, ec.EV_ABS, ec.ABS_X, 0),
            ("right stick let go: joystick ABS_X back at the centre", NEUTRAL, JOYSTICK, ec.EV_ABS, ec.ABS_X, 16384),
            ("Up held: hat 1 north (ABS_HAT0Y -1)", message(UP), JOYSTICK, ec.EV_ABS, ec.ABS_HAT0Y, -1),
            ("Right held: hat 1 east (ABS_HAT0X +1)", message(RIGHT), JOYSTICK, ec.EV_ABS, ec.ABS_HAT0X, 1),
            ("hat let go: ABS_HAT0X centred", NEUTRAL, JOYSTICK, ec.EV_ABS, ec.ABS_HAT0X, 0),
            ("B held: Xbox A (BTN_SOUTH) down", message(B), XBOX_PAD, ec.EV_KEY, ec.BTN_SOUTH, 1),
            ("B let go: Xbox A up", NEUTRAL, XBOX_PAD, ec.EV_KEY, ec.BTN_SOUTH, 0),
            ("Pro left stick right: Xbox ABS_X +32767", message(pro_left=(1.0, 0.0)), XBOX_PAD, ec.EV_ABS, ec.ABS_X,
             32767),
            ("Pro left stick up: Xbox ABS_Y -32767 (evdev's up)", message(pro_left=(0.0, 1.0)), XBOX_PAD, ec.EV_ABS,
             ec.ABS_Y, -32767),
            ("Pro left stick down: Xbox ABS_Y +32767", message(pro_left=(0.0, -1.0)), XBOX_PAD, ec.EV_ABS, ec.ABS_Y,
             32767),
            ("X held: DualShock 4 cross (BTN_SOUTH) down", message(X), DS4_PAD, ec.EV_KEY, ec.BTN_SOUTH, 1),
            ("X let go: DualShock 4 cross up", NEUTRAL, DS4_PAD, ec.EV_KEY, ec.BTN_SOUTH, 0),
            ("Pro right stick right: DualShock 4 ABS_X 255", message(pro_right=(1.0, 0.0)), DS4_PAD, ec.EV_ABS,
             ec.ABS_X, 255),
            ("Pro right stick left: DualShock 4 ABS_X 0", message(pro_right=(-1.0, 0.0)), DS4_PAD, ec.EV_ABS,
             ec.ABS_X, 0),
            ("Pro right stick let go: DualShock 4 ABS_X 128", NEUTRAL, DS4_PAD, ec.EV_ABS, ec.ABS_X, 128),
        ]
        for what, datagram, device, type_, code, value in rows:
            since = recorder.mark()
            try:
                k.send_until(datagram, lambda: recorder.seen(device, type_, code, value, since), what, 5)
                ctx.check(what, True)
            except AssertionError:
                ctx.check(what, False, f"{device} sent {recorder.values(device, type_, code, since=since)}")
        ctx.check("a clean stop", k.stop() == 0, k.errors())
    finally:
        k.close()


def case_release_on_stop(ctx):
    """Held key, mouse button, joystick button, pad button and pad stick, then Ctrl+C: the program
    itself lets go of each before its devices go (the kernel's own releases at removal do not count)."""
    # The program and the recorder share one processor, so that the recorder reads each frame
    # before the program goes on (to removing the device).
    k = Program(ctx, "release-on-stop", MIXED, cpu=0)
    try:
        k.wait_ready()
        found = devices_when_there(ALL_DEVICES)
        assert set(found) >= ALL_DEVICES, f"devices: {sorted(found)}"
        button_5 = sdl_button_order(kernel_codes(found[JOYSTICK], "key"))[4]
        recorder = k.record(found, cpu=0)
        held = [("key Q", KEYBOARD, ec.EV_KEY, ec.KEY_Q, 1, 0),
                ("mouse button 1", MOUSE, ec.EV_KEY, ec.BTN_LEFT, 1, 0),
                ("joystick button 5", JOYSTICK, ec.EV_KEY, button_5, 1, 0),
                ("Xbox A", XBOX_PAD, ec.EV_KEY, ec.BTN_SOUTH, 1, 0),
                ("Xbox left stick", XBOX_PAD, ec.EV_ABS, ec.ABS_X, 32767, 0)]
        k.send_until(message(A | L | Y | B, pro_left=(1.0, 0.0)),
                     lambda: all(recorder.seen(dev, t, c, down) for _, dev, t, c, down, _ in held), "everything held")
        time.sleep(0.3)
        status = k.stop()
        ctx.check("Ctrl+C with everything held: exit status 0", status == 0, f"status {status}: {k.errors()}")
        wait_for(lambda: not kestrova_devices(), 10, "the devices to go")
        time.sleep(0.2)
        for what, dev, t, c, down, rest in held:
            own = recorder.values(dev, t, c, syn=0)
            kernel = recorder.values(dev, t, c, syn=1)
            ctx.report(f"release on stop, {what}", f"program's values {own[-3:]}, kernel's {kernel}")
            ctx.check(f"Ctrl+C: the program lets go of the {what} before its device goes",
                      own and own[-1] == rest, f"last values written by the program: {own[-3:]}")
    finally:
        k.close()


def case_keyboard_repeat(ctx):
    """The kernel repeats a held key (EV_REP on the keyboard): one key-down, repeats, one key-up,
    then quiet. A mouse button held at the same time never repeats: the mouse has no EV_REP."""
    k = Program(ctx, "repeat", settings_xml({"A": key(0x1E), "L": CLICK_5}))
    try:
        k.wait_ready()
        found = devices_when_there({KEYBOARD, MOUSE})
        assert set(found) >= {KEYBOARD, MOUSE}, f"devices: {sorted(found)}"
        path = found[KEYBOARD]
        # python-evdev leaves EV_REP out of capabilities(): the kernel's own list of event types.
        types = kernel_codes(path, "ev")
        ctx.check("the keyboard device has EV_REP", ec.EV_REP in types, sorted(types))
        mouse_types = kernel_codes(found[MOUSE], "ev")
        ctx.check("the mouse device has no EV_REP", ec.EV_REP not in mouse_types, sorted(mouse_types))
        keyboard = evdev.InputDevice(path)
        try:
            delay, period = keyboard.repeat  # python-evdev names them the other way round
            ctx.report("kernel key repeat", f"delay {delay} ms, period {period} ms")
        except (OSError, SystemError):
            pass
        keyboard.close()
        recorder = k.record({KEYBOARD: path, MOUSE: found[MOUSE]})
        k.send_until(message(A | L), lambda: recorder.seen(KEYBOARD, ec.EV_KEY, ec.KEY_A, 1)
                     and recorder.seen(MOUSE, ec.EV_KEY, ec.BTN_EXTRA, 1), "KEY_A and BTN_EXTRA down")
        end = time.monotonic() + 1.0
        while time.monotonic() < end:  # held, as the console sends it: the same state again and again
            k.send(message(A | L))
            time.sleep(0.05)
        k.send_until(NEUTRAL, lambda: recorder.seen(KEYBOARD, ec.EV_KEY, ec.KEY_A, 0)
                     and recorder.seen(MOUSE, ec.EV_KEY, ec.BTN_EXTRA, 0), "KEY_A and BTN_EXTRA up")
        after_up = recorder.mark()
        time.sleep(0.5)
        values = recorder.values(KEYBOARD, ec.EV_KEY, ec.KEY_A)
        ctx.report("KEY_A values for a 1 s hold", " ".join(map(str, values)))
        ctx.check("a held key repeats (value 2 events)", values.count(2) >= 3, values)
        ctx.check("the hold gives one key-down and one key-up", values.count(1) == 1 and values.count(0) == 1, values)
        ctx.check("no repeat after the key-up", not recorder.values(KEYBOARD, ec.EV_KEY, ec.KEY_A, since=after_up))
        button = recorder.values(MOUSE, ec.EV_KEY, ec.BTN_EXTRA)
        ctx.report("BTN_EXTRA values for a 1 s hold", " ".join(map(str, button)))
        ctx.check("a held mouse button does not repeat: one down, one up, no value 2", button == [1, 0], button)
        ctx.check("a clean stop", k.stop() == 0, k.errors())
    finally:
        k.close()


def case_extra_keys(ctx):
    """Keys beyond the classic set: each binding gives its evdev key."""
    table = [
        # (GamePad control, its bit, assignment code, evdev key)
        ("HOME", HOME, key(0x64), "KEY_F13"),
        ("Minus", MINUS, key(0x30, True), "KEY_VOLUMEUP"),
        ("Plus", PLUS, key(0x20, True), "KEY_MUTE"),
        ("R", R, key(0x70), "KEY_KATAKANAHIRAGANA"),
        ("L", L, key(0x79), "KEY_HENKAN"),
        ("ZR", ZR, key(0x7B), "KEY_MUHENKAN"),
        ("ZL", ZL, key(0x7D), "KEY_YEN"),
        ("TV", TV, key(0x73), "KEY_RO"),
    ]
    k = Program(ctx, "extra-keys", settings_xml({name: code for name, _, code, _ in table}))
    try:
        k.wait_ready()
        path = wait_for(lambda: kestrova_devices().get(KEYBOARD), 10, "the keyboard")
        recorder = k.record({KEYBOARD: path})
        for name, bit, code, expected in table:
            evdev_key = getattr(ec, expected)
            what = f"{name} bound to scan code {code >> 16 & 0xFF:#04x}{' (E0)' if code >> 24 else ''}: {expected}"
            since = recorder.mark()
            try:
                k.send_until(message(bit), lambda: recorder.seen(KEYBOARD, ec.EV_KEY, evdev_key, 1, since), what, 4)
                k.send_until(NEUTRAL, lambda: recorder.seen(KEYBOARD, ec.EV_KEY, evdev_key, 0, since), what + " up", 4)
                ctx.check(what, True)
            except AssertionError:
                keys = sorted({key_name(c) for n, t, c, v, s in recorder.events[since:] if t == ec.EV_KEY})
                ctx.check(what, False, f"keys seen: {keys}")
        ctx.check("a clean stop", k.stop() == 0, k.errors())
    finally:
        k.close()


EVERYTHING = message(A | B | X | Y | L | R | ZL | ZR | UP | DOWN | LEFT | RIGHT | HOME | MINUS | PLUS | TV,
                     lx=1.0, ly=1.0, rx=-1.0, ry=-1.0, pro_left=(1.0, 0.0), pro_right=(0.0, 1.0))


def case_only_devices_in_use(ctx):
    """Devices appear only for outputs the bindings use, for the whole run: keys and mouse alone
    give the keyboard and mouse alone; an Xbox binding adds the Xbox pad and nothing else."""
    table = [
        ("keys and mouse only", settings_xml({"A": key(0x10), "L": CLICK_1, **stick_bindings("LStick", MOUSE_STICK)}),
         {KEYBOARD, MOUSE}),
        ("keys, mouse and the Xbox pad",
         settings_xml({"A": key(0x10), "B": PAD_A}, stick_bindings("LStick", stick(XBOX))),
         {KEYBOARD, MOUSE, XBOX_PAD}),
    ]
    for what, settings, expected in table:
        watch = DeviceWatch()
        k = Program(ctx, "only-" + "-".join(sorted(n.split()[-1].lower() for n in expected)), settings)
        try:
            k.wait_ready()
            devices_when_there(expected)
            for _ in range(20):  # every control held, then let go
                k.send(EVERYTHING)
                time.sleep(0.02)
            for _ in range(10):
                k.send(NEUTRAL)
                time.sleep(0.02)
            time.sleep(0.3)
            status = k.stop()
        finally:
            k.close()
            appeared = watch.stop()
        ctx.check(f"{what}: only {', '.join(sorted(expected))} appeared during the whole run",
                  set(appeared) == expected, f"appeared: {appeared}")
        ctx.check(f"{what}: each device once", len(appeared) == len(set(appeared)), appeared)
        ctx.check(f"{what}: a clean stop", status == 0, f"status {status}")


def case_port_busy(ctx):
    """The UDP port is taken: exit status 1, and no device ever appeared meanwhile."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as taken:
        taken.bind(("0.0.0.0", 0))
        port = taken.getsockname()[1]
        watch = DeviceWatch()
        k = Program(ctx, "port-busy", MIXED, port=port)
        try:
            status = k.wait()
            text = k.errors() + k.output()
        finally:
            k.close()
            appeared = watch.stop()
    ctx.report("message when the port is taken", text.strip())
    ctx.check("port taken: exit status 1", status == 1, f"status {status}")
    ctx.check("port taken: no Kestrova device appeared at any time", not appeared, f"appeared: {appeared}")
    ctx.check("port taken: the message does not tell to click on Start", "click on Start" not in text, text)


# SDL's numbering is checked at the joints of the ranges the buttons come from.
SDL_BUTTONS = [1, 32, 33, 48, 49, 64, 65, 112, 113, 127, 128]
SDL_CONTROLS = ["HOME", "Minus", "Plus", "R", "L", "ZR", "ZL", "Down", "Up", "Right", "Left"]
SDL_BITS = {"HOME": HOME, "Minus": MINUS, "Plus": PLUS, "R": R, "L": L, "ZR": ZR, "ZL": ZL, "Down": DOWN, "Up": UP,
            "Right": RIGHT, "Left": LEFT}


class SdlReader:
    def __init__(self, ctx, seconds):
        self.lines = []
        self.log = open(os.path.join(ctx.results, "sdl.out"), "w")
        env = {"PATH": "/usr/bin:/bin", "HOME": os.environ.get("TMPDIR", "/tmp"), "SDL_JOYSTICK_DISABLE_UDEV": "1"}
        self.process = subprocess.Popen([ctx.sdl_reader, str(seconds)], stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, env=env)
        self.thread = threading.Thread(target=self._run, daemon=True)
        self.thread.start()

    def _run(self):
        for line in self.process.stdout:
            self.lines.append(line.rstrip("\n"))
            self.log.write(line)
            self.log.flush()

    def has(self, pattern, since=0):
        return next((m for line in self.lines[since:] if (m := re.fullmatch(pattern, line))), None)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.thread.join(5)
        self.log.close()


def case_sdl_view(ctx):
    """What a game sees through SDL2: the pads are game controllers with their buttons and sticks
    where games expect them, and the joystick has 128 buttons numbered as the program numbers them."""
    settings = settings_xml(
        {"A": PAD_A, "X": DS4_CROSS, **stick_bindings("LStick", stick(XBOX)), **stick_bindings("RStick", stick(DS4)),
         **{control: joystick_button(n) for control, n in zip(SDL_CONTROLS, SDL_BUTTONS)}})
    k = Program(ctx, "sdl", settings)
    sdl = None
    try:
        k.wait_ready()
        wait_for(lambda: set(kestrova_devices()) >= ALL_DEVICES - {KEYBOARD, MOUSE}, 10, "the joystick and pads")
        sdl = SdlReader(ctx, 120)
        wait_for(lambda: sdl.has("ready") or sdl.process.poll() is not None, 30, "SDL to open the devices")
        # SDL names the pads by their ids ("Xbox 360 Controller"): they are found by the ids.
        devices = {}
        for line in sdl.lines:
            m = re.fullmatch(r"device (\d+) name=(.*) buttons=(\d+) axes=(\d+) hats=(\d+) gamecontroller=(\d) "
                             r"vendor=(\w+) product=(\w+)", line)
            if m:
                devices[(int(m.group(7), 16), int(m.group(8), 16))] = {
                    "id": m.group(1), "name": m.group(2), "buttons": int(m.group(3)), "axes": int(m.group(4)),
                    "hats": int(m.group(5)), "controller": m.group(6) == "1"}
        ctx.report("SDL devices", "; ".join(line for line in sdl.lines if line.startswith(("device", "error"))))
        joystick = devices.get((0x1234, 0xBEAD))
        xbox = devices.get((0x045E, 0x028E))
        ds4 = devices.get((0x054C, 0x05C4))
        ctx.check("SDL: the joystick has 128 buttons, 8 axes and 4 hats",
                  joystick and (joystick["buttons"], joystick["axes"], joystick["hats"]) == (128, 8, 4), joystick)
        ctx.check("SDL: the Xbox 360 pad is a game controller", xbox and xbox["controller"], xbox)
        ctx.check("SDL: the DualShock 4 pad is a game controller", ds4 and ds4["controller"], ds4)

        def first_value(pattern, datagram, accept, what):
            """Sends datagram until SDL reports a value accept takes; the values it reported."""
            since = len(sdl.lines)
            values = []

            def accepted():
                values[:] = [int(m.group(1)) for line in sdl.lines[since:] if (m := re.fullmatch(pattern, line))]
                return any(accept(v) for v in values)
            try:
                k.send_until(datagram, accepted, what, 6)
                return True, values
            except AssertionError:
                return False, values

        rows = []
        if xbox and xbox["controller"]:
            x = xbox["id"]
            rows += [
                ("SDL: GamePad A on Xbox A is the controller's A", message(A), rf"pad {x} button a (\d)",
                 lambda v: v == 1),
                ("SDL: ... and A lets go", NEUTRAL, rf"pad {x} button a (\d)", lambda v: v == 0),
                ("SDL: left stick right on the Xbox left stick: leftx near +32767", message(lx=1.0),
                 rf"pad {x} axis leftx (-?\d+)", lambda v: v > 32000),
                ("SDL: left stick up: lefty near -32768 (up)", message(ly=1.0), rf"pad {x} axis lefty (-?\d+)",
                 lambda v: v < -32000),
                ("SDL: left stick down: lefty near +32767", message(ly=-1.0), rf"pad {x} axis lefty (-?\d+)",
                 lambda v: v > 32000),
            ]
        if ds4 and ds4["controller"]:
            d = ds4["id"]
            rows += [
                ("SDL: GamePad X on DualShock 4 cross is the controller's A", message(X), rf"pad {d} button a (\d)",
                 lambda v: v == 1),
                ("SDL: right stick right on the DualShock 4 left stick: leftx near +32767", message(rx=1.0),
                 rf"pad {d} axis leftx (-?\d+)", lambda v: v > 32000),
                ("SDL: right stick left: leftx near -32768", message(rx=-1.0), rf"pad {d} axis leftx (-?\d+)",
                 lambda v: v < -32000),
            ]
        if joystick:
            j = joystick["id"]
            for control, n in zip(SDL_CONTROLS, SDL_BUTTONS):
                rows += [(f"SDL: joystick button {n} is SDL button {n - 1}", message(SDL_BITS[control]),
                          rf"joy {j} button (\d+) 1", lambda v, n=n: v == n - 1)]
        # Each datagram is the whole state: a row also lets go of what the row before held.
        for what, datagram, pattern, accept in rows:
            ok, values = first_value(pattern, datagram, accept, what)
            ctx.check(what, ok, f"SDL reported {values}")
        if ds4 and ds4["controller"]:
            ok, values = first_value(rf"pad {ds4['id']} axis lefty (-?\d+)", message(ry=1.0), lambda v: abs(v) > 32000,
                                     "DualShock 4 lefty")
            ctx.report("SDL: DualShock 4 lefty with the stick pushed up (bound to L Stick Y+)", str(values))
        ctx.check("a clean stop", k.stop() == 0, k.errors())
    finally:
        if sdl:
            sdl.close()
        k.close()


def readme_lines(place):
    return readme_commands.lines_of(place)


def readme_unit():
    return readme_commands.unit_exec_start()


README_USER = "kestrova-readme"


def run_as_login(ctx, name, command):
    """command run by README_USER through a login (runuser -l: its groups and PAM limits, as after
    logging in again); what it prints goes to the results."""
    out = open(os.path.join(ctx.results, name + ".out"), "w")
    err = open(os.path.join(ctx.results, name + ".err"), "w")
    process = subprocess.Popen(["runuser", "-l", README_USER, "-c", "exec " + command], stdin=subprocess.DEVNULL,
                               stdout=out, stderr=err)
    return process, out.name, err.name


def serve_as_login(ctx, name, command, port=None):
    """Starts command as README_USER, waits until it listens (on port, when given) with its devices,
    and stops it. Returns (what it printed on standard error, the Kestrova devices it made)."""
    process, out, err = run_as_login(ctx, name, command)
    try:
        def listening():
            if process.poll() is not None:
                raise AssertionError(f"{name} ended ({process.returncode}): {read_text(err)}")
            return listening_port(read_text(err))
        bound = wait_for(listening, 30, name + " to listen")
        if port is not None and bound != port:
            raise AssertionError(f"{name} listens on port {bound}, not {port}: {read_text(err)}")
        devices = wait_for(lambda: {KEYBOARD, MOUSE} <= set(kestrova_devices()) and kestrova_devices(), 10,
                           name + "'s keyboard and mouse")
        return read_text(err), set(devices)
    finally:
        if process.poll() is None:
            process.send_signal(signal.SIGINT)
        try:
            process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def case_readme_uinput_access(ctx):
    """The README's lines for a normal user's /dev/uinput and real-time priority, run as written by
    root on a fresh system (a copy of /etc, udev running, the node root's alone): afterwards the
    user's own program, after logging in again, makes its devices and gets real-time input threads;
    so does the README's systemd unit line."""
    etc = "/run/tmp/readme-etc"
    before = os.stat("/dev/uinput")
    subprocess.run(["cp", "-a", "/etc", etc], check=True)
    subprocess.run(["mount", "--bind", etc, "/etc"], check=True)
    udevd = None
    try:
        home = "/run/tmp/readme-home"
        subprocess.run(["useradd", "-m", "-d", home, "-s", "/bin/sh", README_USER], check=True)
        os.chmod(home, 0o755)
        os.chown("/dev/uinput", 0, 0)
        os.chmod("/dev/uinput", 0o600)
        # udev's tools do nothing in a chroot unless told to; these checks run in one.
        env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "USER": README_USER, "HOME": "/root", "LANG": "C.UTF-8",
               "SYSTEMD_IGNORE_CHROOT": "1"}
        udevd = subprocess.Popen(["/lib/systemd/systemd-udevd"], env=env, stdout=subprocess.DEVNULL,
                                 stderr=open(os.path.join(ctx.results, "udevd.err"), "w"))
        wait_for(lambda: os.path.exists("/run/udev/control"), 20, "udevd")
        shims = "/run/tmp/readme-shims"
        os.makedirs(shims, exist_ok=True)
        with open(os.path.join(shims, "sudo"), "w") as f:
            f.write('#!/bin/sh\nexec "$@"\n')  # root needs no sudo
        os.chmod(os.path.join(shims, "sudo"), 0o755)
        env["PATH"] = shims + ":" + env["PATH"]
        for line in readme_lines("kernel"):
            done = subprocess.run(["bash", "-c", line], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                  text=True, timeout=60)
            ctx.check(f"the README's line runs: {line}", done.returncode == 0, done.stdout + done.stderr)
        subprocess.run(["udevadm", "settle", "--timeout=30"], env=env)
        group = subprocess.run(["stat", "-c", "%G %a", "/dev/uinput"], capture_output=True, text=True).stdout.strip()
        ctx.check("then /dev/uinput is the input group's, mode 660", group == "input 660", group)
        ctx.check("and uinput is loaded at boot",
                  read_text("/etc/modules-load.d/uinput.conf") == "uinput\n", read_text("/etc/modules-load.d/uinput.conf"))
        groups = subprocess.run(["id", "-nG", README_USER], capture_output=True, text=True).stdout.split()
        ctx.check("and the user is in the input group", "input" in groups, groups)

        errors, devices = serve_as_login(
            ctx, "readme-user", f"'{ctx.program}' --headless --client homebrew --port 0 --output uinput")
        ctx.check("the user's program makes its keyboard and mouse", {KEYBOARD, MOUSE} <= devices, devices)
        ctx.check("with real-time input threads (no note of normal priority)", "normal priority" not in errors, errors)

        # The README's unit, with the tree's program and %h as the user manager fills it in.
        command = readme_unit()
        placeholder = "/path/to/kestrova/build/src/kestrova"
        ctx.check("the README's unit runs the program of a tree", command.startswith(placeholder + " "), command)
        command = command.replace(placeholder, f"'{ctx.program}'").replace("%h", home)
        saved, _, save_err = run_as_login(ctx, "readme-save", f"sh -c \"mkdir -p ~/.config/kestrova && "
                                          f"'{ctx.program}' --save-settings ~/.config/kestrova/Settings.xml\"")
        ctx.check("the user saves the unit's settings file", saved.wait(30) == 0, read_text(save_err))
        errors, devices = serve_as_login(ctx, "readme-unit", command, 4242)
        ctx.check("the README's unit line makes the keyboard and mouse", {KEYBOARD, MOUSE} <= devices, devices)
        ctx.report("the README's unit line printed", errors.strip())
    finally:
        if udevd:
            udevd.terminate()
            udevd.wait(10)
        subprocess.run(["umount", "/etc"])
        os.chown("/dev/uinput", before.st_uid, before.st_gid)
        os.chmod("/dev/uinput", before.st_mode & 0o7777)


# uinput is loaded after the first case and stays.
CASES = [case_without_uinput_module, case_load_uinput, case_uinput_refused, case_devices_and_identities, case_events,
         case_release_on_stop, case_keyboard_repeat, case_extra_keys, case_only_devices_in_use, case_port_busy,
         case_sdl_view, case_readme_uinput_access]
CASE_SECONDS = 120


class Context:
    def __init__(self, options):
        self.program = options.program
        self.sdl_reader = options.sdl_reader
        self.results = options.results
        self.passed = self.failed = 0
        self.reports = []

    def check(self, name, condition, detail=""):
        if condition:
            self.passed += 1
            print(f"ok: {name}", flush=True)
        else:
            self.failed += 1
            print(f"FAILED: {name}" + (f" ({detail})" if detail != "" else ""), flush=True)
        return bool(condition)

    def report(self, name, text):
        """What the program or the kernel did, for the record (not a check)."""
        self.reports.append((name, text))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--sdl-reader", required=True)
    parser.add_argument("--results", required=True)
    parser.add_argument("cases", nargs="*")
    options = parser.parse_args()
    ctx = Context(options)

    def overtime(signum, frame):
        raise TimeoutError(f"the case took longer than {CASE_SECONDS} s")
    signal.signal(signal.SIGALRM, overtime)
    for case in CASES:
        if options.cases and case.__name__ not in options.cases and case is not case_load_uinput:
            continue
        began = time.monotonic()
        print(f"== {case.__name__[5:]}", flush=True)
        signal.alarm(CASE_SECONDS)
        try:
            case(ctx)
        except Exception:
            ctx.check(f"{case.__name__[5:]} ran to its end", False, traceback.format_exc().strip())
        finally:
            signal.alarm(0)
        print(f"   ({time.monotonic() - began:.1f} s)", flush=True)
    print("== what the program and the kernel did")
    for name, text in ctx.reports:
        print(f"  {name}: {text}")
    print(f"{ctx.passed} passed, {ctx.failed} failed", flush=True)
    return 1 if ctx.failed else 0


if __name__ == "__main__":
    if sys.argv[1:2] == ["--record"]:
        raise SystemExit(record(sys.argv[2:]))
    raise SystemExit(main())
