#!/usr/bin/env python3
"""kestrova.exe under Wine, driven from outside by real clients: HTTP, a WebSocket and UDP on
127.0.0.1. Checks what the program outputs (its log, the input a focused Windows window receives,
the calls into the driver libraries), the media uploads, and that Ctrl+C stops it cleanly.

Run by tests/suites/windows.sh with WINEPREFIX, DISPLAY and PATH (wine64) prepared:
  end_to_end.py --build BUILD-FOLDER --work SCRATCH-FOLDER [CASE...]
  end_to_end.py --groups N      the cases shared among N runs side by side (one line each)
"""

import argparse
import base64
import contextlib
import ctypes
import fcntl
import functools
import glob
import hashlib
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import sys
import time
import traceback
import urllib.parse

GAMEPAD_A = 0x8000
GAMEPAD_B = 0x4000
GAMEPAD_X = 0x2000
GAMEPAD_Y = 0x1000
GAMEPAD_LSTICK_CLICK = 0x40000
KEY_A = 0x1E0000  # the key GamePad A presses at start
KEY_B = 0x300000  # the key GamePad B presses at start


def pad(hold, **extra):
    return json.dumps({"wiiUGamePad": dict(hold=hold, **extra)}, separators=(",", ":"))


def windows_path(path):
    """A Linux path as Wine's Z: drive names it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def listening_port(errors):
    """The port that the program's line on standard error names; None before that line."""
    found = re.search(r"^kestrova: listening on (?:TCP|UDP) port (\d+)\r?\n", errors, re.M)
    return int(found.group(1)) if found else None


def wait_for(predicate, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("timed out waiting for " + what)


def read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


@contextlib.contextmanager
def fixed_port(port):
    """Holds a port that a case must use as it is (the window starts the homebrew client's server on
    4242, or the browser's on 80) against the suites and other trees' runs on this machine that use
    it too, through the lock file of tests/suites/lib/ports.sh."""
    folder = "/tmp/kestrova-ports"
    os.makedirs(folder, exist_ok=True)
    with contextlib.suppress(OSError):
        os.chmod(folder, 0o1777)
    with open(os.path.join(folder, f"{port}.lock"), "a") as lock:
        with contextlib.suppress(OSError):
            os.chmod(lock.name, 0o666)
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def holding_port(port):
    """A case that holds a fixed port (fixed_port) while it runs."""
    def wrap(case):
        @functools.wraps(case)
        def run(ctx):
            with fixed_port(port):
                case(ctx)
        return run
    return wrap


def jpeg_bytes(width=4, height=3):
    """A real JPEG made by the system's TurboJPEG, so the program can read its size."""
    tj = ctypes.CDLL("libturbojpeg.so.0")
    tj.tjInitCompress.restype = ctypes.c_void_p
    handle = tj.tjInitCompress()
    pixels = bytes((i * 37) & 0xFF for i in range(width * height * 3))
    out = ctypes.POINTER(ctypes.c_ubyte)()
    size = ctypes.c_ulong(0)
    tj.tjCompress2.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                               ctypes.c_int, ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte)),
                               ctypes.POINTER(ctypes.c_ulong), ctypes.c_int, ctypes.c_int, ctypes.c_int]
    if tj.tjCompress2(handle, pixels, width, 0, height, 0, ctypes.byref(out), ctypes.byref(size), 0, 90, 0) != 0:
        raise RuntimeError("tjCompress2 failed")
    data = ctypes.string_at(out, size.value)
    tj.tjFree(out)
    tj.tjDestroy.argtypes = [ctypes.c_void_p]
    tj.tjDestroy(handle)
    return data


# --- clients -------------------------------------------------------------------------------------

class Http:
    """One request per connection, read to the end: plain and predictable."""

    def __init__(self, port):
        self.port = port

    def request(self, method, path, body=b"", headers=None):
        head = f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1:{self.port}\r\nConnection: close\r\n"
        for name, value in (headers or {}).items():
            head += f"{name}: {value}\r\n"
        if body or method == "POST":
            head += f"Content-Length: {len(body)}\r\n"
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as s:
            s.sendall(head.encode() + b"\r\n" + body)
            data = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                data += chunk
        header, _, content = data.partition(b"\r\n\r\n")
        status = int(header.split(b" ", 2)[1])
        return status, content

    def button(self, text):
        status, _ = self.request("POST", "/button", text.encode(),
                                 {"Content-Type": "application/x-www-form-urlencoded"})
        assert status == 200, f"/button answered {status}"

    def upload(self, name, data):
        boundary = "kestrovaBoundary7MA4YWxkTrZu0gW"
        body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"files[]\"; filename=\"{name}\"\r\n"
                "Content-Type: image/jpeg\r\n\r\n").encode() + data + f"\r\n--{boundary}--\r\n".encode()
        return self.request("POST", "/api/images", body, {"Content-Type": f"multipart/form-data; boundary={boundary}"})


class WebSocket:
    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        self.pending = b""
        while b"\r\n\r\n" not in self.pending:
            chunk = self.sock.recv(4096)
            assert chunk, "the handshake was not answered"
            self.pending += chunk
        header, _, self.pending = self.pending.partition(b"\r\n\r\n")
        assert header.startswith(b"HTTP/1.1 101"), header

    def send(self, opcode, payload, fin=True):
        payload = payload.encode() if isinstance(payload, str) else payload
        mask = os.urandom(4)
        frame = bytes([(0x80 if fin else 0) | opcode])
        n = len(payload)
        if n < 126:
            frame += bytes([0x80 | n])
        elif n < 65536:
            frame += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            frame += bytes([0x80 | 127]) + struct.pack(">Q", n)
        frame += mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        self.sock.sendall(frame)

    def text(self, text):
        self.send(1, text)

    def read_frame(self):
        def need(count):
            while len(self.pending) < count:
                chunk = self.sock.recv(4096)
                if not chunk:
                    raise AssertionError("connection closed")
                self.pending += chunk
        need(2)
        opcode, length = self.pending[0] & 0x0F, self.pending[1] & 0x7F
        start = 2
        if length == 126:
            need(4)
            length, start = struct.unpack(">H", self.pending[2:4])[0], 4
        elif length == 127:
            need(10)
            length, start = struct.unpack(">Q", self.pending[2:10])[0], 10
        need(start + length)
        payload = self.pending[start:start + length]
        self.pending = self.pending[start + length:]
        return opcode, payload

    def close(self):
        self.sock.close()


def udp_send(port, text):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.sendto(text.encode(), ("127.0.0.1", port))


# --- the program ---------------------------------------------------------------------------------

def console_face(exe):
    """kestrova.com beside a kestrova.exe: a headless run goes through it, as a Command Prompt
    does, so that Ctrl+C reaches the window program."""
    console = exe[:-len(".exe")] + ".com"
    return console if os.path.exists(console) else exe


def copy_program(ctx, folder):
    """kestrova.exe and its console face into folder; the exe's path there."""
    shutil.copy(console_face(ctx.exe), folder)
    return shutil.copy(ctx.exe, folder)


class Kestrova:
    def __init__(self, exe, work, name, args, env=None):
        if "--headless" in args:
            exe = console_face(exe)
        self.out_path = os.path.join(work, name + ".out")
        self.err_path = os.path.join(work, name + ".err")
        self.out = open(self.out_path, "w")
        self.err = open(self.err_path, "w")
        self.process = subprocess.Popen(["wine64", exe] + args, stdin=subprocess.DEVNULL, stdout=self.out,
                                        stderr=self.err, env=dict(os.environ, **(env or {})))
        self.started = time.monotonic()

    def wait_ready(self):
        """Until it listens and has printed the addresses; its port is then in self.port."""
        def running():
            if self.process.poll() is not None:
                raise AssertionError(f"kestrova.exe ended at start ({self.process.returncode}): "
                                     + read_text(self.err_path))
            return True

        def addresses():
            text = read_text(self.out_path)
            return ("URL to use" in text or "IP address to use" in text) and re.search(r":\d+\s*$", text, re.M)
        self.port = wait_for(lambda: running() and listening_port(read_text(self.err_path)), 60, "kestrova.exe to listen")
        wait_for(lambda: running() and addresses(), 60, "kestrova.exe's addresses")
        return time.monotonic() - self.started

    def stop(self):
        """Ctrl+C, then the exit status; fails when it does not end cleanly within 20 s."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        try:
            code = self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise AssertionError("kestrova.exe did not stop on Ctrl+C")
        finally:
            self.out.close()
            self.err.close()
        assert code == 0, f"exit status {code} after Ctrl+C: " + read_text(self.err_path)
        assert "kestrova: stopping" in read_text(self.err_path), read_text(self.err_path)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def log_has(path, op, code):
    return f'"op":"{op}","code":{code}' in read_text(path)


# --- the cases -----------------------------------------------------------------------------------

def case_browser_log(ctx):
    """Browser mode with --output log: pages, /button, a WebSocket as RFC 6455 peers expect."""
    log = os.path.join(ctx.work, "browser.log")
    media = os.path.join(ctx.work, "media-browser")
    os.makedirs(media)
    k = Kestrova(ctx.exe, ctx.work, "browser", ["--headless", "--port", "0", "--output",
                                               "log:" + windows_path(log), "--media", windows_path(media),
                                               "--no-pairing"])
    try:
        ctx.figures["start to listening, s"] = round(k.wait_ready(), 2)
        port = k.port
        http = Http(port)
        status, page = http.request("GET", "/info.html")
        assert status == 200 and b"<html" in page.lower(), status
        http.button(pad(GAMEPAD_A))
        wait_for(lambda: log_has(log, "KeyDown", KEY_A), 10, "KeyDown A after POST /button")
        http.button(pad(0))
        wait_for(lambda: log_has(log, "KeyUp", KEY_A), 10, "KeyUp A after POST /button")

        ws = WebSocket(port)
        opcode, layout = ws.read_frame()
        assert opcode == 1 and json.loads(layout)["profile"] == "Default", "the screen layout comes first"
        ws.text(pad(GAMEPAD_B))
        wait_for(lambda: log_has(log, "KeyDown", KEY_B), 10, "KeyDown B over the WebSocket")
        ws.send(9, "are you there")
        assert ws.read_frame() == (10, b"are you there"), "a ping gets its pong"
        ws.text("")  # pushed, and dropped by the message reader
        # A message in two fragments arrives whole.
        ws.send(1, pad(0)[:10], fin=False)
        ws.send(0, pad(0)[10:])
        wait_for(lambda: log_has(log, "KeyUp", KEY_B), 10, "KeyUp B from a fragmented message")
        ws.send(8, struct.pack(">H", 1000))
        opcode, payload = ws.read_frame()
        assert opcode == 8 and payload[:2] == struct.pack(">H", 1000), "the close is echoed"
        ws.close()
    finally:
        try:
            k.stop()
        finally:
            k.kill()


def case_uploads(ctx):
    """Uploads: the same name twice keeps both files, a UTF-8 name is stored and served as sent, and
    the program still answers (and stops cleanly) after the upload threads have ended."""
    media = os.path.join(ctx.work, "media-uploads")
    os.makedirs(media)
    k = Kestrova(ctx.exe, ctx.work, "uploads", ["--headless", "--port", "0", "--output", "log:-",
                                               "--media", windows_path(media), "--no-pairing"])
    try:
        k.wait_ready()
        port = k.port
        http = Http(port)
        first, second = jpeg_bytes(4, 3), jpeg_bytes(8, 6)
        assert http.upload("shot.jpg", first)[0] == 204
        assert http.upload("shot.jpg", second)[0] == 204
        names = sorted(os.listdir(media))
        assert names == ["shot (1).jpg", "shot.jpg"], names
        with open(os.path.join(media, "shot.jpg"), "rb") as f:
            assert f.read() == first, "the second upload must not overwrite the first"
        cafe = "caf\u00e9 \u753b\u50cf.jpg"
        assert http.upload(cafe, first)[0] == 204
        assert cafe in os.listdir(media), os.listdir(media)
        status, listing = http.request("GET", "/api/images")
        assert status == 200, status
        listed = {image["name"]: image for image in json.loads(listing)["images"]}
        assert set(listed) == {"shot.jpg", "shot (1).jpg", cafe}, listed
        assert (listed["shot (1).jpg"]["width"], listed["shot (1).jpg"]["height"]) == (8, 6)
        status, served = http.request("GET", "/image/" + urllib.parse.quote(cafe))
        assert status == 200 and served == first, status
        # The connection threads of the uploads have ended by now; the program must still be there.
        time.sleep(1)
        assert k.process.poll() is None, "kestrova.exe ended after the uploads: " + read_text(k.err_path)
        assert http.request("GET", "/info.html")[0] == 200
        status, _ = http.request("DELETE", "/api/images/" + urllib.parse.quote(cafe))
        assert status == 200 and cafe not in os.listdir(media), status
    finally:
        try:
            k.stop()
        finally:
            k.kill()


def case_homebrew_log(ctx):
    """Homebrew mode: UDP datagrams drive the output; a settings file with gyro aiming turns the
    GamePad's turning into pointer motion."""
    log = os.path.join(ctx.work, "homebrew.log")
    settings = os.path.join(ctx.work, "motion-settings.xml")
    with open(settings, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<Setting os="Windows"><WiiUGamePad><Motion>'
                '<Gyro target="pointer" pointerSensitivity="20"/><Trackpad enabled="false"/>'
                '</Motion></WiiUGamePad></Setting>\n')
    k = Kestrova(ctx.exe, ctx.work, "homebrew", ["--headless", "--client", "homebrew", "--port", "0",
                                                "--output", "log:" + windows_path(log), "--pointer-smoothing", "off",
                                                "--settings", windows_path(settings)])
    try:
        k.wait_ready()
        port = k.port
        assert f"127.0.0.1:{port}" in read_text(k.out_path) or f":{port}" in read_text(k.out_path)
        assert "gyro aiming: pointer" in read_text(k.err_path), read_text(k.err_path)
        # UDP may be dropped before the socket is fully up: send until the press is seen.
        wait_for(lambda: udp_send(port, pad(GAMEPAD_A)) or log_has(log, "KeyDown", KEY_A), 10, "KeyDown A over UDP")
        wait_for(lambda: udp_send(port, pad(0)) or log_has(log, "KeyUp", KEY_A), 10, "KeyUp A over UDP")
        # Turning right at 90 degrees a second: 20 pixels a degree, some pixels right per report.
        wait_for(lambda: udp_send(port, pad(0, gyroY=-0.25)) or
                 re.search(r'"op":"MouseMove","x":[1-9][0-9]*,"y":0', read_text(log)), 10,
                 "gyro motion to the right")
    finally:
        try:
            k.stop()
        finally:
            k.kill()


def case_sendinput(ctx):
    """The real SendInput path: a focused window of another program receives the key, the button
    and the motion."""
    receiver_log = os.path.join(ctx.work, "receiver.txt")
    receiver_out = open(os.path.join(ctx.work, "receiver.out"), "w")
    receiver = subprocess.Popen(["wine64", ctx.receiver, windows_path(receiver_log), "60"], stdin=subprocess.DEVNULL,
                                stdout=receiver_out, stderr=subprocess.STDOUT)
    k = None
    try:
        wait_for(lambda: "ready" in read_text(receiver_out.name), 60, "the receiver window to have the focus")
        k = Kestrova(ctx.exe, ctx.work, "sendinput", ["--headless", "--port", "0", "--output", "sendinput",
                                                      "--no-pairing"])
        k.wait_ready()
        port = k.port
        assert "output: sendinput" in read_text(k.err_path), read_text(k.err_path)
        ws = WebSocket(port)
        for text in (pad(GAMEPAD_A), pad(0), pad(GAMEPAD_LSTICK_CLICK), pad(0), pad(0, lStickX=1.0), pad(0)):
            ws.text(text)
            time.sleep(0.2)
        ws.close()

        def lines():
            return read_text(receiver_log).splitlines()
        wanted = ["keydown scan=30 extended=0", "keyup scan=30 extended=0", "lbuttondown", "lbuttonup"]
        wait_for(lambda: all(w in lines() for w in wanted), 10, "the key and button in the window: " + str(lines()))
        order = [lines().index(w) for w in wanted]
        assert order == sorted(order), lines()
        moves = [tuple(map(int, l.split()[1:])) for l in lines() if l.startswith("move ")]
        assert any(b[0] > a[0] and b[1] == a[1] for a, b in zip(moves, moves[1:])), f"no motion to the right: {moves}"
    finally:
        try:
            if k:
                k.stop()
        finally:
            if k:
                k.kill()
            receiver.kill()
            receiver.wait()
            receiver_out.close()


def case_driver_libraries(ctx):
    """vJoy and ViGEm through their libraries placed beside the exe (our stand-ins, which log each
    call): a joystick button and an Xbox pad button."""
    folder = os.path.join(ctx.work, "with-drivers")
    os.makedirs(folder)
    exe = copy_program(ctx, folder)
    shutil.copy(os.path.join(ctx.fakes, "vjoy", "vJoyInterface.dll"), folder)
    shutil.copy(os.path.join(ctx.fakes, "vigem", "ViGEmClient.dll"), folder)
    calls = os.path.join(ctx.work, "driver-calls.txt")
    settings = os.path.join(folder, "Settings.xml")
    saved = subprocess.run(["wine64", exe, "--save-settings", windows_path(settings)], stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=60)
    assert saved.returncode == 0, saved.stderr
    text = read_text(settings)
    # X presses joystick button 1, Y the Xbox pad's first control.
    text = re.sub(r'(<WiiUGamePad>.*?<Button name="X" value=")\d+', r"\g<1>4097", text, count=1, flags=re.S)
    text = re.sub(r'(<WiiUGamePad>.*?<Button name="Y" value=")\d+', r"\g<1>8193", text, count=1, flags=re.S)
    with open(settings, "w", encoding="utf-8") as f:
        f.write(text)
    k = Kestrova(exe, ctx.work, "drivers", ["--headless", "--port", "0", "--output", "sendinput", "--settings",
                                           windows_path(settings), "--no-pairing"],
                 env={"KESTROVA_FAKE_LOG": windows_path(calls)})
    try:
        k.wait_ready()
        port = k.port
        http = Http(port)
        http.button(pad(GAMEPAD_X))
        wait_for(lambda: "SetBtn 1 1 1" in read_text(calls), 10, "vJoy button 1 pressed: " + read_text(calls)[-500:])
        http.button(pad(0))
        wait_for(lambda: "SetBtn 0 1 1" in read_text(calls), 10, "vJoy button 1 released")
        http.button(pad(GAMEPAD_Y))

        def xbox_pressed():
            return re.search(r"vigem_target_x360_update \S+ \S+ buttons=[1-9]", read_text(calls))
        wait_for(xbox_pressed, 10, "an Xbox pad button: " + read_text(calls)[-500:])
        http.button(pad(0))
    finally:
        try:
            k.stop()
        finally:
            k.kill()
    # Ending released the devices.
    assert "RelinquishVJD 1" in read_text(calls), read_text(calls)[-500:]
    assert "vigem_disconnect" in read_text(calls), read_text(calls)[-500:]


def case_pairing(ctx):
    """Pairing on Windows: the code printed at start pairs a browser (its cookie then drives the
    output) and closes pairing, only a hash of the token lands in %APPDATA%\\Kestrova, and pages of
    other sites are refused."""
    log = os.path.join(ctx.work, "pairing.log")
    # Wine sets %APPDATA% from the prefix's user profile.
    stored_files = glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Roaming",
                                          "Kestrova", "consoles.xml"))
    for path in stored_files:
        os.remove(path)
    k = Kestrova(ctx.exe, ctx.work, "pairing", ["--headless", "--port", "0", "--output", "log:" + windows_path(log)])
    try:
        k.wait_ready()
        port = k.port
        # Nothing is paired yet, so pairing is open; the code is shown in two groups ("1234 5678").
        code = wait_for(lambda: re.search(r"Pairing code for a new console \(open until one pairs\): (\d{4}) (\d{4})",
                                          read_text(k.out_path)), 10, "the pairing code").group(1, 2)
        code = "".join(code)
        http = Http(port)
        status, _ = http.request("POST", "/button", pad(GAMEPAD_A).encode())
        assert status == 403, f"an unpaired /button answered {status}"
        status, _ = http.request("POST", "/button", pad(GAMEPAD_A).encode(), {"Origin": "http://evil.example"})
        assert status == 403, status
        form = {"Content-Type": "application/x-www-form-urlencoded"}
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            body = f"code={code}".encode()
            s.sendall(f"POST /pair HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\n"
                      f"Content-Type: application/x-www-form-urlencoded\r\nContent-Length: {len(body)}\r\n\r\n".encode() + body)
            answer = b""
            while chunk := s.recv(4096):
                answer += chunk
        cookie = re.search(rb"Set-Cookie: (kestrova_console=[0-9a-f]{32})", answer)
        assert answer.startswith(b"HTTP/1.1 302") and cookie, answer[:300]
        cookie = cookie.group(1).decode()
        # The PC tells who paired, and pairing closes: the same code is not looked at again.
        wait_for(lambda: "Paired the console at 127.0.0.1 (browser)." in read_text(k.out_path), 10, "the pairing line")
        status, _ = http.request("POST", "/pair", f"code={code}".encode(), form)
        assert status == 403, f"a code after pairing answered {status}"
        headers = {"Cookie": cookie, **form}
        status, _ = http.request("POST", "/button", pad(GAMEPAD_A).encode(), headers)
        assert status == 200, status
        wait_for(lambda: log_has(log, "KeyDown", KEY_A), 10, "KeyDown A from the paired browser")
        stored_files = glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData",
                                              "Roaming", "Kestrova", "consoles.xml"))
        assert len(stored_files) == 1, stored_files
        stored = read_text(stored_files[0])
        assert 'tokenHash="' in stored and cookie.split("=")[1] not in stored, stored
    finally:
        try:
            k.stop()
        finally:
            k.kill()


def case_non_ascii_folders(ctx):
    """A Windows user named Zoë: the media folder C:\\users\\Zoë\\Médias and the settings files in
    her folder hold non-ASCII names, which must reach the file system as they are."""
    # Wine names the profile folder, and so %APPDATA%, after the Unix user.
    user = {"USER": "Zo\u00eb", "LOGNAME": "Zo\u00eb"}
    home = os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "Zo\u00eb")
    home_windows = "C:\\users\\Zo\u00eb"
    media = os.path.join(home, "M\u00e9dias")
    media_windows = home_windows + "\\M\u00e9dias"
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(media)
    video = bytes(i * 31 % 251 for i in range(5000))
    shot, photo = jpeg_bytes(4, 3), jpeg_bytes(8, 6)
    for name, data in [("clip.mp4", video), ("\u00e9t\u00e9.mp4", video), ("\u00e9t\u00e9.vtt", b"WEBVTT\n"),
                       ("shot.jpg", shot)]:
        with open(os.path.join(media, name), "wb") as f:
            f.write(data)

    # Settings: one read from a non-ASCII name and written to another.
    settings = os.path.join(home, "r\u00e9glages.xml")
    with open(settings, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<Setting os="Windows"><WiiUGamePad><Motion>'
                '<Gyro target="pointer" pointerSensitivity="20"/></Motion></WiiUGamePad></Setting>\n')
    copy = os.path.join(home, "copie \u00e0 garder.xml")
    saved = subprocess.run(["wine64", ctx.exe, "--settings", home_windows + "\\r\u00e9glages.xml", "--save-settings",
                            home_windows + "\\copie \u00e0 garder.xml"], stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=60, env=dict(os.environ, **user))
    assert saved.returncode == 0, saved.stderr
    assert 'target="pointer"' in read_text(copy), read_text(copy)

    def run(name, args):
        k = Kestrova(ctx.exe, ctx.work, name, ["--headless", "--port", "0", "--output", "log:-"] + args, env=user)
        k.wait_ready()
        return k, Http(k.port)

    # The media folder named on the command line: lists, files, a range, an upload and its deletion.
    k, http = run("non-ascii-media", ["--media", media_windows, "--no-pairing",
                                      "--settings", home_windows + "\\r\u00e9glages.xml"])
    try:
        assert "gyro aiming: pointer" in read_text(k.err_path), read_text(k.err_path)
        status, listing = http.request("GET", "/api/videos")
        assert status == 200, (status, listing)
        videos = {v["name"]: v for v in json.loads(listing)["videos"]}
        assert set(videos) == {"clip.mp4", "\u00e9t\u00e9.mp4"}, videos
        assert videos["\u00e9t\u00e9.mp4"].get("textTrackFilename") == "\u00e9t\u00e9.vtt", videos
        status, listing = http.request("GET", "/api/images")
        assert status == 200 and [i["name"] for i in json.loads(listing)["images"]] == ["shot.jpg"], listing
        for name in ["clip.mp4", "\u00e9t\u00e9.mp4"]:
            status, served = http.request("GET", "/" + urllib.parse.quote(name))
            assert status == 200 and served == video, (name, status, len(served))
            status, served = http.request("GET", "/" + urllib.parse.quote(name), headers={"Range": "bytes=4000-"})
            assert status == 200 and served == video[4000:], (name, status, len(served))
        status, served = http.request("GET", "/" + urllib.parse.quote("\u00e9t\u00e9.vtt"))
        assert status == 200 and served == b"WEBVTT\n", status
        status, served = http.request("GET", "/image/shot.jpg")
        assert status == 200 and served == shot, status
        uploaded = "photo d'\u00e9t\u00e9.jpg"
        assert http.upload(uploaded, photo)[0] == 204
        assert uploaded in os.listdir(media), os.listdir(media)
        with open(os.path.join(media, uploaded), "rb") as f:
            assert f.read() == photo
        status, served = http.request("GET", "/image/" + urllib.parse.quote(uploaded))
        assert status == 200 and served == photo, status
        status, answer = http.request("DELETE", "/api/images/" + urllib.parse.quote(uploaded))
        assert status == 200 and uploaded not in os.listdir(media), (status, answer)
    finally:
        try:
            k.stop()
        finally:
            k.kill()


# --- the media folder against Windows' other ways to name a file ------------------------------------

def drive_c(*parts):
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", *parts)


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


class Problems:
    """Every check of a case is made, and the case fails at its end with all that went wrong."""

    def __init__(self):
        self.found = []

    def check(self, condition, what):
        if not condition:
            self.found.append(what)

    def assert_none(self):
        assert not self.found, "\n  ".join([f"{len(self.found)} problems:"] + self.found)


def case_media_links(ctx):
    """Links in the media folder that lead out of it are neither served, listed nor deleted through:
    a file link to C:\\secret.jpg, one to a video, and a folder link to C:\\media2 (beside C:\\media,
    so a plain prefix test would take it for inside). They are Unix symbolic links, which Wine
    follows as Windows follows its links and junctions: this Wine (8.0) makes none itself, its
    mklink and CreateSymbolicLinkW answer success and create nothing, and mklink /j fails. A link
    that stays inside is served and listed, as on Linux."""
    media, media2 = drive_c("media"), drive_c("media2")
    secret, secret_video = drive_c("secret.jpg"), drive_c("secret.mp4")
    for folder in (media, media2):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    inside, outside = jpeg_bytes(4, 3), jpeg_bytes(8, 6)
    video = bytes(i * 7 % 253 for i in range(6000))
    for path, data in [(secret, outside), (secret_video, video), (os.path.join(media2, "x.jpg"), outside),
                       (os.path.join(media2, "x.mp4"), video), (os.path.join(media, "real.jpg"), inside)]:
        write_file(path, data)
    os.symlink(secret, os.path.join(media, "leak.jpg"))
    os.symlink("../secret.mp4", os.path.join(media, "leak.mp4"))
    os.symlink(media2, os.path.join(media, "out"))
    os.symlink("real.jpg", os.path.join(media, "alias.jpg"))

    k = Kestrova(ctx.exe, ctx.work, "media-links", ["--headless", "--port", "0", "--output", "log:-",
                                                    "--media", "C:\\media", "--no-pairing"])
    p = Problems()
    try:
        k.wait_ready()
        port = k.port
        http = Http(port)
        for target in ["/image/leak.jpg", "/leak.mp4", "/image/out/x.jpg", "/out/x.mp4", "/image/out%2Fx.jpg",
                       "/image/OUT/X.JPG"]:
            for headers in [None, {"Range": "bytes=10-"}]:
                status, body = http.request("GET", target, headers=headers)
                p.check(status == 404, f"GET {target} {headers or ''} answered {status}")
                p.check(outside[20:60] not in body and video[100:140] not in body, f"GET {target} sent the outside file")
        status, served = http.request("GET", "/image/alias.jpg")
        p.check(status == 200 and served == inside, f"a link inside the folder: GET /image/alias.jpg answered {status}")
        status, listing = http.request("GET", "/api/images")
        names = sorted(i["name"] for i in json.loads(listing)["images"]) if status == 200 else listing
        p.check(names == ["alias.jpg", "real.jpg"], f"/api/images lists {names}")
        status, listing = http.request("GET", "/api/videos")
        names = [v["name"] for v in json.loads(listing)["videos"]] if status == 200 else listing
        p.check(names == [], f"/api/videos lists {names}")
        for name in ["leak.jpg", "leak.mp4", "out%2Fx.jpg", "out/x.jpg", "out%2Fx.mp4", "out"]:
            status, answer = http.request("DELETE", "/api/images/" + name)
            p.check(status != 200 and b"Error Deleting File" in answer, f"DELETE {name} answered {status} {answer[:80]}")
        for path, data in [(secret, outside), (secret_video, video), (os.path.join(media2, "x.jpg"), outside),
                           (os.path.join(media2, "x.mp4"), video)]:
            p.check(os.path.exists(path) and read_bytes(path) == data, f"{path} is gone or changed")
        for name in ["leak.jpg", "leak.mp4", "out", "alias.jpg", "real.jpg"]:
            p.check(os.path.lexists(os.path.join(media, name)), f"{name} is gone from the folder")
    finally:
        try:
            k.stop()
        finally:
            k.kill()
    p.assert_none()


def case_media_names(ctx):
    """Names that Windows reads otherwise than they are written: an upload named like a device (CON.jpg,
    nul.jpg, CON .jpg ...) is saved under "_" + its name, not reported for nothing; one with trailing dots
    or spaces is saved without them beside, never over, the file of that name; a short 8.3 name, another
    case or trailing dots and spaces find no file to serve or delete; a name that is no UTF-8 is not found
    on any route."""
    media = drive_c("media-names")
    shutil.rmtree(media, ignore_errors=True)
    os.makedirs(os.path.join(media, "sub"))
    older, shot = jpeg_bytes(8, 6), jpeg_bytes(4, 3)
    video = bytes(i * 13 % 249 for i in range(3000))
    for name, data in [("longfilename.jpg", older), ("a.jpg", older), ("clip.mp4", video),
                       (os.path.join("sub", "clip.mp4"), video)]:
        write_file(os.path.join(media, name), data)
    listed = subprocess.run(["wine64", "cmd", "/c", "dir /x C:\\media-names"], stdin=subprocess.DEVNULL,
                            capture_output=True, timeout=60)
    short = re.search(rb"\s(\S+~\S+)\s+longfilename\.jpg\s*$", listed.stdout, re.M)
    assert short, listed.stdout
    short = short.group(1).decode()

    k = Kestrova(ctx.exe, ctx.work, "media-names", ["--headless", "--port", "0", "--output", "log:-",
                                                    "--media", "C:\\media-names", "--no-pairing"])
    p = Problems()
    try:
        k.wait_ready()
        port = k.port
        http = Http(port)
        # Devices: each upload is saved, under a name that is a file.
        for name in ["CON.jpg", "nul.jpg", "LPT1.jpg", "COM1", "AUX.png", "prn.txt", "CON .jpg", "Con.tar.gz"]:
            status, _ = http.upload(name, shot)
            saved = os.path.join(media, "_" + name)
            p.check(status == 204 and os.path.exists(saved) and read_bytes(saved) == shot,
                    f"upload {name!r}: {status}, saved as {sorted(os.listdir(media))}")
        # Trailing dots and spaces: beside a.jpg, not over it.
        status, _ = http.upload("a.jpg.", shot)
        p.check(status == 204 and read_bytes(os.path.join(media, "a.jpg")) == older, "upload 'a.jpg.' changed a.jpg")
        numbered = os.path.join(media, "a (1).jpg")
        p.check(os.path.exists(numbered) and read_bytes(numbered) == shot,
                f"upload 'a.jpg.' is not a (1).jpg: {sorted(os.listdir(media))}")
        status, _ = http.upload("b.jpg ", shot)
        p.check(status == 204 and os.path.exists(os.path.join(media, "b.jpg")), f"upload 'b.jpg ': {sorted(os.listdir(media))}")
        status, listing = http.request("GET", "/api/images")
        names = {i["name"] for i in json.loads(listing)["images"]} if status == 200 else set()
        wanted = {"_CON.jpg", "_nul.jpg", "_LPT1.jpg", "_CON .jpg", "a.jpg", "a (1).jpg", "b.jpg", "longfilename.jpg"}
        p.check(names == wanted, f"/api/images lists {sorted(names)}, not {sorted(wanted)}")

        # Other names of existing files find nothing.
        for name in [short, short.lower(), "LONGFILENAME.JPG", "A.JPG", "a.jpg.", "a.jpg%20", "a.jpg.%20.", "a.jpg%2E"]:
            status, _ = http.request("GET", "/image/" + name)
            p.check(status == 404, f"GET /image/{name} answered {status}")
            status, answer = http.request("DELETE", "/api/images/" + name)
            p.check(status != 200 and b"Error Deleting File" in answer, f"DELETE {name} answered {status}")
        for target in ["/CLIP.MP4", "/Clip.mp4", "/sub./clip.mp4", "/sub%20/clip.mp4", "/SUB/clip.mp4"]:
            status, _ = http.request("GET", target, headers={"Range": "bytes=100-"})
            p.check(status == 404, f"GET {target} answered {status}")
        for name, data in [("longfilename.jpg", older), ("a.jpg", older)]:
            path = os.path.join(media, name)
            p.check(os.path.exists(path) and read_bytes(path) == data, f"{name} is gone or changed")
        status, served = http.request("GET", "/image/a.jpg")
        p.check(status == 200 and served == older, f"GET /image/a.jpg answered {status}")
        status, served = http.request("GET", "/sub/clip.mp4", headers={"Range": "bytes=100-"})
        p.check(status == 200 and served == video[100:], f"GET /sub/clip.mp4 answered {status}")

        # No UTF-8: not found, and no text of a library.
        for target in ["/image/%FF.jpg", "/%FF.mp4", "/%FF.vtt", "/%C3%28.mp4", "/sub/%FF.mp4", "/%FF/clip.mp4",
                       "/image/%ED%A0%80.jpg", "/api/images/%FF", "/api/videos/%FF"]:
            for headers in [None, {"Range": "bytes=1-"}]:
                status, body = http.request("GET", target, headers=headers)
                p.check(status == 404, f"GET {target} {headers or ''} answered {status} {body[:80]}")
        status, answer = http.request("DELETE", "/api/images/%FF.jpg")
        try:
            title = json.loads(answer)["errors"][0]["title"]
        except ValueError:
            title = answer[:80]
        p.check(status == 500 and title == "Error Deleting File", f"DELETE %FF.jpg answered {status} {title}")
        before = sorted(os.listdir(media))
        boundary = "kestrovaBoundaryNoUtf8"
        body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"f\"; filename=\"".encode() + b"\xff.jpg" +
                b"\"\r\nContent-Type: image/jpeg\r\n\r\n" + shot + f"\r\n--{boundary}--\r\n".encode())
        status, answer = http.request("POST", "/api/images", body,
                                      {"Content-Type": f"multipart/form-data; boundary={boundary}"})
        p.check(status == 204 and sorted(os.listdir(media)) == before, f"upload of a name that is no UTF-8: {status} {answer[:80]}")
        p.check(k.process.poll() is None, "kestrova.exe ended")
    finally:
        try:
            k.stop()
        finally:
            k.kill()
    p.assert_none()


# --- the window ------------------------------------------------------------------------------------

class Desktop:
    """xdotool and the screenshot tool on the Xvfb display Wine draws on."""

    def __init__(self, shot_tool):
        self.shot_tool = shot_tool

    @staticmethod
    def xdotool(*args):
        return subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True, timeout=20).stdout

    def find(self, title, seconds=30):
        """The id of a visible window whose name is exactly title."""
        def found():
            ids = self.xdotool("search", "--onlyvisible", "--name", f"^{re.escape(title)}$").split()
            return ids[0] if ids else None
        return wait_for(found, seconds, f"the window '{title}'")

    def origin(self, window):
        geometry = dict(line.split("=", 1) for line in self.xdotool("getwindowgeometry", "--shell", window).split())
        return int(geometry["X"]), int(geometry["Y"])

    def pointer(self):
        values = dict(line.split("=", 1) for line in self.xdotool("getmouselocation", "--shell").split())
        return int(values["X"]), int(values["Y"])

    def move(self, x, y):
        """The pointer to (x, y), once the X server has it there. Not xdotool's --sync, which waits
        15 s for a move when the pointer is there already."""
        self.xdotool("mousemove", x, y)
        wait_for(lambda: self.pointer() == (x, y), 10, f"the pointer at {x}, {y}")

    def click(self, x, y, button=1):
        self.move(x, y)
        self.xdotool("click", button)
        time.sleep(0.3)

    def drag(self, start, end, steps=8):
        """The left button held from start to end, through a few points between."""
        self.move(*start)
        self.xdotool("mousedown", 1)
        time.sleep(0.1)
        for i in range(1, steps + 1):
            self.move(*(a + (b - a) * i // steps for a, b in zip(start, end)))
        self.xdotool("mouseup", 1)
        time.sleep(0.3)

    def key(self, *names):
        self.xdotool("key", *names)
        time.sleep(0.3)

    def colours(self, path, points):
        """Saves the screen to path and returns the #rrggbb colour of each (x, y)."""
        args = [self.shot_tool, path] + [str(v) for point in points for v in point]
        out = subprocess.run(args, capture_output=True, text=True, timeout=30, env=dict(os.environ, QT_QPA_PLATFORM="xcb"))
        assert out.returncode == 0, out.stderr
        return [line.split()[2] for line in out.stdout.split("\n") if line.strip()]

    def save(self, path, window_origin, size=(1150, 566)):
        x, y = window_origin
        args = [self.shot_tool, path, "--crop", str(x), str(y), str(size[0]), str(size[1])]
        subprocess.run(args, capture_output=True, timeout=30, env=dict(os.environ, QT_QPA_PLATFORM="xcb"), check=True)


# Where things are in the window, from its client area's top left (the layout is fixed).
SIDE_SETTINGS, SIDE_GAMEPAD = (95, 26), (95, 76)
BUTTON_START, COMBO_CLIENT = (248, 43), (275, 98)
BUTTON_LOAD, BUTTON_SAVE = (248, 243), (336, 243)
MAPPING = {"A": (600, 323), "B": (600, 295), "X": (600, 267), "Y": (600, 239), "L": (360, 43)}
CHECK_AUTOSTART = (967, 139)  # "Start with Windows"
# The GamePad's screen (427 x 240, half its pixels), "+" below the regions' list, the first row's
# mapping button.
SCREEN, REGION_ADD, REGION_BUTTON = (697, 28), (711, 531), (1070, 304)


def settings_dialog(desktop, title, path):
    """Types a file name into the system's file dialog and accepts it."""
    desktop.find(title)
    time.sleep(0.5)
    # The proposed name is there with the cursor before it: the typed name goes in front of it and
    # the rest of the field is then removed.
    desktop.xdotool("type", "--delay", "20", windows_path(path))
    desktop.key("shift+End", "Delete", "Return")
    wait_for(lambda: not desktop.xdotool("search", "--onlyvisible", "--name", f"^{title}$").split(), 15,
             f"the '{title}' dialog to close")


@holding_port(4242)
def case_window(ctx):
    """The window: pages, raw-input key capture of a key, mouse buttons and the wheel, the assignment
    menu, a region drawn and assigned, Save and Load through the system's file dialogs, held controls
    and a touch highlighted after UDP messages, and the program's end when the window is closed."""
    if not ctx.shot_tool:
        raise AssertionError("the screenshot tool of the Linux build is missing (build/tests/ui/kestrova_x11_screenshot)")
    desktop = Desktop(ctx.shot_tool)
    # A first start, as in the pictures: no consoles approved by the cases before.
    for folder in glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Roaming",
                                         "Kestrova")):
        shutil.rmtree(folder)
    k = Kestrova(ctx.exe, ctx.work, "window", [])
    try:
        window = desktop.find("Kestrova", 60)
        ctx.figures["start to window, s"] = round(time.monotonic() - k.started, 2)
        time.sleep(1.5)
        ox, oy = desktop.origin(window)
        at = lambda point: (ox + point[0], oy + point[1])
        desktop.save(os.path.join(ctx.shots, "windows-settings.png"), (ox, oy))

        desktop.click(*at(SIDE_GAMEPAD))
        # Each mapping button waits for the next input; raw input gives its code. The click that is
        # captured must not reach the window: the buttons are clicked on "A"'s mapping button.
        captures = [("A", lambda: desktop.key("q")), ("B", lambda: desktop.click(*at(MAPPING["A"]), button=1)),
                    ("X", lambda: desktop.click(*at(MAPPING["A"]), button=3)),
                    ("Y", lambda: desktop.click(*at(MAPPING["A"]), button=5))]
        for name, act in captures:
            desktop.click(*at(MAPPING[name]))
            time.sleep(0.5)
            act()
            time.sleep(0.5)
        # The assignment menu: "Clear" takes L's key away.
        desktop.click(*at(MAPPING["L"]), button=3)
        time.sleep(0.5)
        # "Clear" is the menu's last entry (above it, what the devices offer or why they are missing).
        desktop.key("Up", "Return")

        # A region: added at the top left, selected by a click, moved by 100 x 40, its bottom-right
        # handle pulled out by 30 x 30, and R assigned through its row's mapping button.
        screen = lambda x, y: at((SCREEN[0] + x, SCREEN[1] + y))
        desktop.click(*at(REGION_ADD))
        desktop.click(*screen(25, 25))
        desktop.drag(screen(25, 25), screen(125, 65))
        desktop.drag(screen(147, 87), screen(177, 117))
        desktop.click(*at(REGION_BUTTON))
        time.sleep(0.5)
        desktop.key("r")
        desktop.save(os.path.join(ctx.shots, "windows-gamepad.png"), (ox, oy))

        saved = os.path.join(ctx.work, "window-settings.xml")
        desktop.click(*at(SIDE_SETTINGS))
        desktop.click(*at(BUTTON_SAVE))
        settings_dialog(desktop, "Save Settings", saved)
        text = wait_for(lambda: read_text(saved), 10, "the settings file")
        block = text[text.find("<WiiUGamePad"):text.find("</WiiUGamePad>")]
        codes = {m.group(1): int(m.group(2)) for m in re.finditer(r'<Button name="([ABXYL])" value="(\d+)"', block)}
        assert "<Setting" in text, text[:200]
        # Q, Click 1, Click 2 and Scroll Down; L has none.
        assert codes == {"A": 0x00100000, "B": 0x02010000, "X": 0x02020000, "Y": 0x02070000, "L": 0}, (codes, text[:2000])
        # The region in the GamePad's pixels, twice the preview's.
        region = re.search(r'<Box name="Region 1" value="(\d+)" enabled="true">\s*<Rect left="(\d+)" top="(\d+)" '
                           r'right="(\d+)" bottom="(\d+)" />', block)
        assert region and [int(v) for v in region.groups()] == [0x00130000, 200, 80, 360, 240], block

        # Another key for A, then Load brings back what was saved; a second save shows it.
        desktop.click(*at(SIDE_GAMEPAD))
        desktop.click(*at(MAPPING["A"]))
        desktop.key("w")
        desktop.click(*at(SIDE_SETTINGS))
        desktop.click(*at(BUTTON_LOAD))
        settings_dialog(desktop, "Load Settings", saved)
        again = os.path.join(ctx.work, "window-settings-again.xml")
        desktop.click(*at(BUTTON_SAVE))
        settings_dialog(desktop, "Save Settings", again)
        assert wait_for(lambda: read_text(again), 10, "the second settings file") == text

        # Homebrew client type, Start, and a held A seen on its mapping button, then a touch inside
        # the region on the region's.
        desktop.click(*at(COMBO_CLIENT))
        desktop.key("Down", "Return")
        desktop.click(*at(BUTTON_START))
        desktop.click(*at(SIDE_GAMEPAD))
        shot = os.path.join(ctx.work, "gamepad-held.png")
        points = [at(MAPPING["A"]), at(REGION_BUTTON)]
        idle = desktop.colours(shot, points)
        for message, held in [(pad(GAMEPAD_A), [True, False]), (pad(0), [False, False]),
                              (pad(0, tpTouch=1, tpX=280, tpY=160), [False, True]),
                              (pad(0, tpTouch=0, tpX=280, tpY=160), [False, False])]:
            wait_for(lambda: udp_send(4242, message) or
                     [c != i for c, i in zip(desktop.colours(shot, points), idle)] == held, 15,
                     f"the highlights {held} after {message}")

        # Closing the window ends the program, server and all.
        desktop.xdotool("windowactivate", "--sync", window)
        desktop.key("alt+F4")
        try:
            code = k.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise AssertionError("kestrova.exe still runs 20 s after its window was closed")
        assert code == 0, f"exit status {code} after the window was closed: " + read_text(k.err_path)
    finally:
        k.out.close()
        k.err.close()
        k.kill()


def case_gate(ctx):
    """The gate on Windows: an unpaired host upgrades no open file whatever the method, a foreign
    Host is refused, and a console forgotten by a second run loses its open WebSocket at once."""
    token = "5f0c1e2d3b4a69788796a5b4c3d2e1f0"
    roaming = [p for p in glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Roaming"))
               if os.sep + "Public" + os.sep not in p]
    assert roaming, "no user profile in the Wine prefix"
    folder = os.path.join(roaming[0], "Kestrova")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "consoles.xml"), "w") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<Consoles>\n  <Console kind="browser" label="127.0.0.1 (Wii U)" '
                f'approved="2026-12-17T05:00:00Z" tokenHash="{hashlib.sha256(token.encode()).hexdigest()}" />\n</Consoles>\n')
    log = os.path.join(ctx.work, "gate.log")
    k = Kestrova(ctx.exe, ctx.work, "gate", ["--headless", "--port", "0", "--output", "log:" + windows_path(log)])
    try:
        k.wait_ready()
        port = k.port
        key = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"

        def raw(text):
            with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
                s.sendall(text.encode())
                answer = b""
                while chunk := s.recv(4096):
                    answer += chunk
                    if b"\r\n\r\n" in answer:
                        break
            return int(answer.split(b" ", 2)[1])
        for path in ["/info.html", "/pair", "/kestrova.css", "/jquery.min.js"]:
            for method in ["GET", "POST", "PUT"]:
                status = raw(f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                             f"Connection: Upgrade\r\n{key}Sec-WebSocket-Version: 13\r\n\r\n")
                assert status == 403, f"an unpaired upgrade of {method} {path} answered {status}"
        status = raw(f"GET / HTTP/1.1\r\nHost: rebound.example:{port}\r\nCookie: kestrova_console={token}\r\n\r\n")
        assert status == 421, f"a foreign Host answered {status}"

        ws = socket.create_connection(("127.0.0.1", port), timeout=10)
        ws.sendall((f"GET / HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    f"{key}Sec-WebSocket-Version: 13\r\nCookie: kestrova_console={token}\r\n\r\n").encode())
        assert ws.recv(4096).startswith(b"HTTP/1.1 101")
        mask = b"\x01\x02\x03\x04"
        payload = pad(GAMEPAD_A).encode()
        ws.sendall(bytes([0x81, 0x80 | len(payload)]) + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))
        wait_for(lambda: log_has(log, "KeyDown", KEY_A), 10, "KeyDown A from the paired console")
        forget = subprocess.run(["wine64", ctx.exe, "--forget-consoles"], stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=60)
        assert forget.returncode == 0, forget
        forgotten = time.monotonic()
        ws.settimeout(5)
        # The screen layout the program sent when the socket opened may still be unread.
        closed = False
        try:
            while not closed:
                closed = ws.recv(4096) == b""
        except (ConnectionResetError, socket.timeout) as e:
            closed = isinstance(e, ConnectionResetError)
        took = time.monotonic() - forgotten
        ws.close()
        assert closed and took < 2, f"the forgotten console's WebSocket was not closed ({took:.2f} s)"
        ctx.figures["a forgotten console's WebSocket closed after (Wine)"] = f"{took * 1000:.0f} ms"
    finally:
        k.stop()


# --- the pad and joystick libraries as users have them -----------------------------------------------

VJOY_UNINSTALL_KEY = (r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"
                      r"\{8E31F76F-74C3-47F1-9550-E041EEDC5FBB}_is1")
BUS_MISSING = ("kestrova: warning: the virtual Xbox 360 pad needs the ViGEmBus driver, which is not installed; "
               "get it from https://github.com/nefarius/ViGEmBus/releases")


def the_zip(ctx):
    zips = glob.glob(os.path.join(ctx.build, "kestrova-*-windows-x64.zip"))
    assert len(zips) == 1, zips
    return zips[0]


def settings_binding(ctx, folder, bindings):
    """A settings file of the defaults with GamePad buttons bound to codes ({"X": 4097, ...})."""
    settings = os.path.join(folder, "Settings.xml")
    saved = subprocess.run(["wine64", ctx.exe, "--save-settings", windows_path(settings)], stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=60)
    assert saved.returncode == 0, saved.stderr
    text = read_text(settings)
    for button, code in bindings.items():
        text, count = re.subn(r'(<WiiUGamePad>.*?<Button name="%s" value=")\d+' % button, r"\g<1>%d" % code, text,
                              count=1, flags=re.S)
        assert count == 1, button
    with open(settings, "w", encoding="utf-8") as f:
        f.write(text)
    return settings


def wine_reg(*args):
    done = subprocess.run(["wine64", "reg", *args], stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    return done.returncode


SOURCE_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
COMMON_LICENSES = "/usr/share/common-licenses"


def windows_text(raw, name):
    """A text file of the zip: every line ends in CRLF (Notepad), returned with LF."""
    assert raw.count(b"\r\n") == raw.count(b"\n") == raw.count(b"\r") > 100, name
    return raw.decode("utf-8").replace("\r\n", "\n")


def check_readme(readme):
    """The Windows user's README: no Linux instructions, and what a Windows user needs."""
    linux = [r"bash scripts/", r"\bapt(-get)?\b", r"\budev", r"\bsystemd\b", r"\bsudo\b", r"~/\.config",
             r"/dev/uinput", r"\]\(docs/", r"!\["]
    for pattern in linux:
        assert not re.search(pattern, readme), f"README.txt has Linux content: {pattern}"
    needed = ["%APPDATA%\\Kestrova", "ViGEmBus", "vJoy", "firewall", "SmartScreen", "More info", "Run anyway",
              "https://github.com/nefarius/ViGEmBus/releases", "https://sourceforge.net/projects/vjoystick/",
              "Pair a console…", "kestrova --headless", "kestrova.com", "Ctrl+C", "Run as administrator",
              "%LOCALAPPDATA%\\Programs\\Kestrova", "Start with Windows", "Start Kestrova when I sign in",
              "Uninstall"]
    flat = " ".join(readme.split()).lower()
    for text in needed:
        assert text.lower() in flat, f"README.txt does not name {text}"
    # The files it names in %APPDATA%\Kestrova are the ones the program writes.
    for name, source in [("Kestrova.conf", "src/app/preferences.cpp"),
                         ("consoles.xml", "src/access/console_approvals.cpp")]:
        assert f'"{name}"' in read_text(os.path.join(SOURCE_ROOT, source)), (name, source)
        assert name in readme, f"README.txt does not name {name}"
    # Every option of the program's option table, and the messages quoted from the program.
    options = re.findall(r'\{"(-{1,2}[a-z-]+)",', read_text(os.path.join(SOURCE_ROOT, "src/app/program_options.cpp")))
    assert len(options) > 15, options
    # An indented line of the option list for each.
    missing = [o for o in options if not re.search(r"^ {4}" + re.escape(o) + r"(?![\w-])", readme, re.M)]
    assert not missing, f"README.txt does not explain {missing}"
    refused = re.search(r'RefusedInputMessage =\s*((?:"[^"]*"\s*)+);',
                        read_text(os.path.join(SOURCE_ROOT, "src/output/windows/win_input_simulation.h")))
    assert refused, "the refused-input message in the source"
    assert "".join(re.findall(r'"([^"]*)"', refused.group(1))).lower() in flat, "the refused-input message"


def check_licences(licences):
    """Every component's licence in full; no pointer to a Debian folder without its text."""
    head = licences[:licences.find("\n=====")]
    assert COMMON_LICENSES + "/" in head, "the top says where the referred texts are"
    headings = re.findall(r"^===== (.*) =====$", licences, re.M)
    for component in ["ViGEmClient", "Qt 6", "Boost", "pugixml", "simdjson", "pcre2", "libjpeg-turbo", "GCC runtime",
                      "MinGW-w64 runtime", "jquery", "mustache", "bootstrap ", "bootstrap-filestyle", "Font Awesome",
                      "Sources and relinking"]:
        assert any(h.startswith(component) for h in headings), f"no section for {component}: {headings}"
    # Each text the Debian copyright files point at, and those the components need, once and whole.
    pointed = set(re.findall(re.escape(COMMON_LICENSES) + r"/([A-Za-z0-9.+-]*[A-Za-z0-9+])", licences))
    assert {"LGPL-3", "GPL-3", "Apache-2.0"} <= pointed, pointed
    full_texts = [h for h in headings if h.startswith("Full text: ")]
    for name in sorted(pointed):
        path = os.path.join(COMMON_LICENSES, name)
        target = os.path.basename(os.path.realpath(path))
        with open(path, encoding="utf-8") as f:
            text = f.read()
        assert licences.count(text) == 1, f"the full text of {name}"
        assert any(h.startswith(f"Full text: {target} (") and re.search(re.escape(path) + r"[,)]", h)
                   for h in full_texts), f"{path} has no full-text section: {full_texts}"
    flat = " ".join(licences.split())
    for words in ["Boost Software License - Version 1.0 - August 17th, 2003",
                  "unless such copies or derivative works are solely in the form of machine-executable object code "
                  "generated by a source language processor.",
                  "SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007",
                  "FROM, OUT OF THE USE OR INABILITY TO USE THE FONT SOFTWARE OR FROM OTHER DEALINGS IN THE FONT SOFTWARE.",
                  "GCC RUNTIME LIBRARY EXCEPTION Version 3.1, 31 March 2009", "1. Grant of Additional Permission.",
                  "Redistribution and use in source and binary forms"]:
        assert words in flat, f"LICENSES.txt lacks: {words}"
    # Where the exact sources are: Debian source packages with versions, and Kestrova's own scripts.
    offer = licences[licences.find("===== Sources and relinking"):]
    offer = offer[:offer.find("\n=====", 5)]
    for pattern in [r"qt6-base \d\S*", r"^\s+pugixml \S+$", r"^\s+simdjson \S+$", r"^\s+pcre2 \S+$",
                    r"^\s+libjpeg-turbo \S+$", r"boost1\.\d+ \S+", r"gcc-mingw-w64 \S+", r"mingw-w64 \d\S*",
                    r"scripts/windows-qt", r"scripts/build-windows", r"Kestrova source archive"]:
        assert re.search(pattern, offer, re.M), f"the source offer lacks {pattern}"


def case_package(ctx):
    """The zip carries the pad driver's client library beside the exe and its licence text, a README
    for Windows users and the full licence texts of everything linked in."""
    import zipfile
    with zipfile.ZipFile(the_zip(ctx)) as z:
        names = {n.split("/", 1)[1]: n for n in z.namelist() if "/" in n}
        assert {"kestrova.exe", "ViGEmClient.dll", "LICENSES.txt", "README.txt", "PROTOCOL.txt"} <= set(names), \
            sorted(names)
        dll = z.read(names["ViGEmClient.dll"])
        protocol = windows_text(z.read(names["PROTOCOL.txt"]), "PROTOCOL.txt")
        licences = windows_text(z.read(names["LICENSES.txt"]), "LICENSES.txt")
        readme = windows_text(z.read(names["README.txt"]), "README.txt")
    check_readme(readme)
    check_licences(licences)
    # The message format for authors of homebrew clients, which the help page points at.
    assert protocol == read_text(os.path.join(SOURCE_ROOT, "docs/protocol.md")), "PROTOCOL.txt is docs/protocol.md"
    assert "PROTOCOL.txt" in readme, "README.txt does not point at PROTOCOL.txt"
    # A Windows DLL that exports the client functions the program loads.
    assert dll[:2] == b"MZ" and b"vigem_connect\0" in dll and b"vigem_target_x360_alloc\0" in dll, len(dll)
    assert licences.count("===== ViGEmClient") == 1, licences[:500]
    section = licences[licences.find("===== ViGEmClient"):]
    # Up to the next library's heading.
    section = section[:section.find("\n=====", 5)]
    assert "MIT License" in section and "Permission is hereby granted, free of charge" in section, section
    ctx.figures["ViGEmClient.dll in the zip, bytes"] = len(dll)


def case_pads_without_driver(ctx):
    """A settings file binds the Xbox pad: with the shipped ViGEmClient.dll and no ViGEmBus driver the
    program says where to get the driver, and without the DLL that the DLL is missing; the joystick
    (our stand-in vJoy beside the exe) and the rest go on working, and the program ends cleanly."""
    import zipfile
    rows = [("shipped", True, BUS_MISSING, "ViGEmBus driver not installed. Install ViGEmBus from "
                                           "https://github.com/nefarius/ViGEmBus/releases"),
            ("no-dll", False, "kestrova: warning: the virtual Xbox 360 pad needs its client library ViGEmClient.dll, "
                              "which is missing beside kestrova.exe",
             "client library missing. ViGEmClient.dll belongs beside kestrova.exe")]
    for name, with_dll, warning, status in rows:
        folder = os.path.join(ctx.work, "pads-" + name)
        os.makedirs(folder)
        with zipfile.ZipFile(the_zip(ctx)) as z:
            for member in z.namelist():
                base = member.split("/", 1)[-1]
                if base in ("kestrova.exe", "kestrova.com") or (with_dll and base == "ViGEmClient.dll"):
                    with open(os.path.join(folder, base), "wb") as f:
                        f.write(z.read(member))
        shutil.copy(os.path.join(ctx.fakes, "vjoy", "vJoyInterface.dll"), folder)
        exe = os.path.join(folder, "kestrova.exe")
        calls = os.path.join(ctx.work, "pads-" + name + "-calls.txt")
        # Y presses the Xbox pad's first control, X joystick button 1.
        settings = settings_binding(ctx, folder, {"Y": 8193, "X": 4097})
        k = Kestrova(exe, ctx.work, "pads-" + name, ["--headless", "--client", "browser", "--port", "0",
                                                     "--output", "sendinput",
                                                     "--settings", windows_path(settings), "--no-pairing"],
                     env={"KESTROVA_FAKE_LOG": windows_path(calls)})
        try:
            k.wait_ready()
            port = k.port
            wait_for(lambda: warning in read_text(k.err_path), 10, f"{name}: the warning in " + read_text(k.err_path))
            # The start tells each output's state; the stand-in vJoy beside the exe is ready.
            for line in ["kestrova: Keyboard and mouse: ready", "kestrova: Virtual pads (Xbox 360, DualShock 4): " + status,
                         "kestrova: Joystick (vJoy): ready"]:
                assert line in read_text(k.err_path), (line, read_text(k.err_path))
            http = Http(port)
            http.button(pad(GAMEPAD_Y))
            http.button(pad(GAMEPAD_X))
            wait_for(lambda: "SetBtn 1 1 1" in read_text(calls), 10, f"{name}: vJoy button 1 pressed")
            http.button(pad(0))
            assert http.request("GET", "/info.html")[0] == 200
        finally:
            try:
                k.stop()
            finally:
                k.kill()
        err = read_text(k.err_path)
        assert err.count("virtual Xbox 360 pad") == 1, err
        assert "virtual DualShock 4 pad" not in err, err


def case_vjoy_install_folder(ctx):
    """vJoy's library where its installer puts it: the folder its uninstall entry names, or Program
    Files\\vJoy\\x64; one only the current folder holds is not taken."""
    program_files = os.path.join(os.environ["WINEPREFIX"], "drive_c", "Program Files", "vJoy")
    fake = os.path.join(ctx.fakes, "vjoy", "vJoyInterface.dll")
    installed = os.path.join(ctx.work, "vJoy install")
    current = os.path.join(ctx.work, "vjoy-current-folder")

    def registered():
        os.makedirs(os.path.join(installed, "x64"))
        shutil.copy(fake, os.path.join(installed, "x64"))
        assert wine_reg("add", VJOY_UNINSTALL_KEY, "/v", "InstallLocation", "/d", windows_path(installed) + "\\",
                        "/f") == 0

    def unregistered():
        wine_reg("delete", VJOY_UNINSTALL_KEY, "/f")
        shutil.rmtree(installed)

    def program_files_copy():
        os.makedirs(os.path.join(program_files, "x64"))
        shutil.copy(fake, os.path.join(program_files, "x64"))

    def current_folder():
        os.makedirs(current)
        shutil.copy(fake, current)
    rows = [("registered", registered, unregistered, True),
            ("program-files", program_files_copy, lambda: shutil.rmtree(program_files), True),
            ("current-folder", current_folder, lambda: shutil.rmtree(current), False)]
    folder = os.path.join(ctx.work, "vjoy-exe")
    os.makedirs(folder)
    exe = console_face(copy_program(ctx, folder))  # alone: no library beside it
    settings = settings_binding(ctx, folder, {"X": 4097})
    for name, set_up, tear_down, found in rows:
        calls = os.path.join(ctx.work, "vjoy-" + name + "-calls.txt")
        set_up()
        try:
            out_path = os.path.join(ctx.work, "vjoy-" + name + ".out")
            err_path = os.path.join(ctx.work, "vjoy-" + name + ".err")
            with open(out_path, "w") as out, open(err_path, "w") as err:
                process = subprocess.Popen(["wine64", exe, "--headless", "--client", "browser", "--port", "0",
                                            "--output", "sendinput",
                                            "--settings", windows_path(settings), "--no-pairing"],
                                           cwd=current if os.path.isdir(current) else folder, stdin=subprocess.DEVNULL,
                                           stdout=out, stderr=err,
                                           env=dict(os.environ, KESTROVA_FAKE_LOG=windows_path(calls)))
            try:
                # The port's line and the address lines come after the output and the joystick are connected.
                port = wait_for(lambda: process.poll() is None and listening_port(read_text(err_path)), 60,
                                f"{name}: kestrova.exe listening")
                wait_for(lambda: process.poll() is None and re.search(r"URL to use.*\n.*:\d+\s*$", read_text(out_path),
                                                                       re.S | re.M), 60, f"{name}: kestrova.exe ready")
                Http(port).button(pad(GAMEPAD_X))
                if found:
                    wait_for(lambda: "SetBtn 1 1 1" in read_text(calls), 10, f"{name}: vJoy button 1 pressed")
                else:
                    assert Http(port).request("GET", "/info.html")[0] == 200
                    assert read_text(calls) == "", f"{name}: the library was loaded: " + read_text(calls)[:300]
            finally:
                process.send_signal(signal.SIGINT)
                try:
                    assert process.wait(timeout=20) == 0, f"{name}: exit status {process.returncode}"
                finally:
                    process.kill()
                    process.wait()
        finally:
            tear_down()


def the_installer(ctx):
    setups = glob.glob(os.path.join(ctx.build, "kestrova-*-windows-x64-setup.exe"))
    assert len(setups) == 1, setups
    return setups[0]


def wine_folder(variable):
    """A folder of the Windows user's environment (%LOCALAPPDATA%, ...), as Wine names it and as a
    Linux path."""
    done = subprocess.run(["wine64", "cmd", "/c", "echo", "%" + variable + "%"], stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)
    windows = done.stdout.decode("utf-8", "replace").strip()
    assert re.match(r"^C:\\", windows), (variable, windows)
    return windows, os.path.join(os.environ["WINEPREFIX"], "drive_c", *windows[3:].split("\\"))


def reg_values(key):
    """The values of a registry key as (type, data), or None when there is no such key."""
    done = subprocess.run(["wine64", "reg", "query", key], stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    if done.returncode != 0:
        return None
    values = {}
    for line in done.stdout.decode("utf-8", "replace").splitlines():
        m = re.match(r"^\s{4}(\S.*?)\s{4}(REG_\w+)\s{4}(.*)$", line)
        if m:
            values[m.group(1)] = (m.group(2), m.group(3).strip())
    return values


UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestrova"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"


def case_installer(ctx):
    """The NSIS installer: the zip's files (ViGEmClient.dll too) installed silently per user into
    %LOCALAPPDATA%\\Programs\\Kestrova with a Start-menu entry, an "Apps & features" entry and, with
    /AUTOSTART=1, the start at sign-in; updates keep or change that choice; the installed program
    runs, and its window's "Start with Windows" shows and changes the installer's value; the
    uninstaller leaves nothing behind but the user's settings and another copy's start."""
    _, appdata = wine_folder("APPDATA")
    settings = os.path.join(appdata, "Kestrova")
    # What the installed program writes there is taken away again for the cases after this one.
    backup = os.path.join(ctx.work, "settings-before-installer")
    if os.path.isdir(settings):
        shutil.copytree(settings, backup)
    try:
        install_and_remove(ctx)
    finally:
        shutil.rmtree(settings, ignore_errors=True)
        if os.path.isdir(backup):
            shutil.copytree(backup, settings)


def install_and_remove(ctx):
    import zipfile
    setup = the_installer(ctx)
    ctx.figures["installer, bytes"] = os.path.getsize(setup)
    with zipfile.ZipFile(the_zip(ctx)) as z:
        zipped = {n.split("/", 1)[1]: z.read(n) for n in z.namelist() if "/" in n and not n.endswith("/")}
    assert "ViGEmClient.dll" in zipped and "kestrova.exe" in zipped, sorted(zipped)
    # What the installer carries, read without running it: the zip's files, byte for byte.
    listing = subprocess.run(["7z", "l", "-slt", setup], capture_output=True, timeout=60, check=True).stdout.decode()
    carried = {p for p in re.findall(r"^Path = (.*)$", listing, re.M)[1:] if not p.startswith("$PLUGINSDIR")}
    assert carried == set(zipped) | {"Uninstall.exe"}, sorted(carried)
    unpacked = os.path.join(ctx.work, "installer-contents")
    subprocess.run(["7z", "x", "-o" + unpacked, setup, *zipped], capture_output=True, timeout=120, check=True)
    for name, data in zipped.items():
        with open(os.path.join(unpacked, name), "rb") as f:
            assert f.read() == data, f"{name} in the installer differs from the zip's"

    local_windows, local = wine_folder("LOCALAPPDATA")
    appdata_windows, appdata = wine_folder("APPDATA")
    folder = os.path.join(local, "Programs", "Kestrova")
    folder_windows = local_windows + "\\Programs\\Kestrova"
    exe_windows = folder_windows + "\\kestrova.exe"
    shortcut = os.path.join(appdata, "Microsoft", "Windows", "Start Menu", "Programs", "Kestrova.lnk")
    settings = os.path.join(appdata, "Kestrova")
    cmake_lists = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
    version = re.search(r"^project\(Kestrova VERSION ([0-9.]+)", read_text(cmake_lists), re.M).group(1)
    shutil.rmtree(folder, ignore_errors=True)
    wine_reg("delete", UNINSTALL_KEY, "/f")
    wine_reg("delete", RUN_KEY, "/v", "Kestrova", "/f")

    def install(*switches, status=0):
        began = time.monotonic()
        done = subprocess.run(["wine64", setup, "/S", *switches], stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=120)
        assert done.returncode == status, (switches, done.returncode, done.stderr[-2000:])
        return time.monotonic() - began

    def run_value():
        return (reg_values(RUN_KEY) or {}).get("Kestrova")

    def uninstall():
        # The uninstaller runs from a copy in the temporary folder and returns at once.
        done = subprocess.run(["wine64", os.path.join(folder, "Uninstall.exe"), "/S"], stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=120)
        assert done.returncode == 0, done.stderr[-2000:]
        wait_for(lambda: not os.path.exists(folder), 60, "the uninstaller to remove " + folder)

    ctx.figures["silent install, s"] = round(install("/AUTOSTART=1"), 2)
    assert sorted(os.listdir(folder)) == sorted(set(zipped) | {"Uninstall.exe"}), os.listdir(folder)
    for name, data in zipped.items():
        with open(os.path.join(folder, name), "rb") as f:
            assert f.read() == data, f"installed {name} differs from the zip's"
    with open(shortcut, "rb") as f:
        link = f.read()
    assert link[:4] == b"\x4c\x00\x00\x00", "not a shell link"
    assert exe_windows.lower().encode("utf-16-le") in link.lower() or exe_windows.lower().encode() in link.lower(), \
        "the shortcut does not start " + exe_windows
    entry = reg_values(UNINSTALL_KEY)
    assert entry is not None, "no uninstall entry"
    uninstaller = folder_windows + "\\Uninstall.exe"
    expected = {"DisplayName": ("REG_SZ", "Kestrova"), "DisplayVersion": ("REG_SZ", version),
                "Publisher": ("REG_SZ", "Kestrova"), "DisplayIcon": ("REG_SZ", exe_windows + ",0"),
                "InstallLocation": ("REG_SZ", folder_windows),
                "UninstallString": ("REG_SZ", f'"{uninstaller}"'),
                "QuietUninstallString": ("REG_SZ", f'"{uninstaller}" /S'),
                "NoModify": ("REG_DWORD", "0x1"), "NoRepair": ("REG_DWORD", "0x1")}
    for name, value in expected.items():
        assert entry.get(name) == value, (name, entry.get(name), value)
    # In KB: about what the folder holds.
    size = sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder)) // 1024
    assert entry.get("EstimatedSize", ("", ""))[0] == "REG_DWORD", entry
    assert abs(int(entry["EstimatedSize"][1], 16) - size) <= 8, (entry["EstimatedSize"], size)
    assert run_value() == ("REG_SZ", f'"{exe_windows}"'), run_value()

    # An update keeps the choice; /AUTOSTART=0 and =1 change it; anything else is refused as it is.
    ours = ("REG_SZ", f'"{exe_windows}"')
    install()
    assert run_value() == ours, "an update dropped the start at sign-in"
    install("/AUTOSTART=0")
    assert run_value() is None, run_value()
    install("/AUTOSTART=yes", status=2)
    assert run_value() is None, run_value()
    # Another copy's start at sign-in (the zip's, set in its window) is not the installer's or the
    # uninstaller's to remove unless it is ticked.
    other = ("REG_SZ", '"Z:\\elsewhere\\kestrova.exe"')
    assert wine_reg("add", RUN_KEY, "/v", "Kestrova", "/d", other[1], "/f") == 0
    install()
    assert run_value() == other, run_value()

    # The installed program runs from its place.
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "kept.txt"), "w") as f:
        f.write("the user's")
    # Started by its Windows name, as the Start menu does (Wine's Z: name for it is another drive),
    # through its console face where there is one, as a Command Prompt would.
    console = "kestrova.com" if "kestrova.com" in zipped else "kestrova.exe"
    # The client type named: an earlier case's window may have left the homebrew one chosen.
    k = Kestrova(folder_windows + "\\" + console, ctx.work, "installed",
                 ["--headless", "--client", "browser", "--port", "0", "--output", "log:-", "--no-pairing"])
    try:
        k.wait_ready()
        assert Http(k.port).request("GET", "/info.html")[0] == 200
    finally:
        try:
            k.stop()
        finally:
            k.kill()

    def removed():
        assert not os.path.exists(shortcut), shortcut
        assert reg_values(UNINSTALL_KEY) is None, reg_values(UNINSTALL_KEY)
        assert read_text(os.path.join(settings, "kept.txt")) == "the user's", "the user's settings went too"

    uninstall()
    removed()
    assert run_value() == other, run_value()
    install("/AUTOSTART=1")
    assert run_value() == ours, "ticked, this copy starts instead of the other"

    # The installed window takes the installer's value for its own: "Start with Windows" is ticked,
    # so a click removes the value and a second one writes it as the installer did.
    desktop = Desktop(ctx.shot_tool)
    k = Kestrova(exe_windows, ctx.work, "installed-window", [])
    try:
        window = desktop.find("Kestrova", 60)
        time.sleep(1.5)
        ox, oy = desktop.origin(window)
        desktop.click(ox + CHECK_AUTOSTART[0], oy + CHECK_AUTOSTART[1])
        wait_for(lambda: run_value() is None, 10, "the window to remove the start at sign-in")
        desktop.click(ox + CHECK_AUTOSTART[0], oy + CHECK_AUTOSTART[1])
        wait_for(lambda: run_value() == ours, 10, "the window to write the start at sign-in")
        desktop.xdotool("windowactivate", "--sync", window)
        desktop.key("alt+F4")
        assert k.process.wait(timeout=20) == 0, read_text(k.err_path)
    finally:
        k.out.close()
        k.err.close()
        k.kill()
    uninstall()
    removed()
    assert run_value() is None, run_value()


# The settings page's Outputs group and the status line of its Messages group, from the client
# area's top left.
OUTPUTS, STATUS_LINE = (860, 229, 276, 165), (865, 429, 268, 44)


def inks(desktop, shot, origin, box, step=2):
    """(orange, green, dark) pixel counts in box (left, top, width, height) of the client area."""
    ox, oy = origin
    left, top, width, height = box
    points = [(ox + x, oy + y) for y in range(top, top + height, step) for x in range(left, left + width, step)]
    orange = green = dark = 0
    for colour in desktop.colours(shot, points):
        r, g, b = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
        orange += r - b > 60 and r - g > 30
        green += g - r > 30 and g - b > 15
        dark += r + g + b < 300
    return orange, green, dark


def fresh_profile():
    """No preferences or consoles left by the cases before: the window opens as at a first start."""
    for folder in glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Roaming",
                                         "Kestrova")):
        shutil.rmtree(folder)


def close_window(desktop, window, k):
    desktop.xdotool("windowactivate", "--sync", window)
    desktop.key("alt+F4")
    try:
        code = k.process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        raise AssertionError("kestrova.exe still runs 20 s after its window was closed")
    assert code == 0, f"exit status {code} after the window was closed: " + read_text(k.err_path)


@holding_port(80)
def case_outputs_in_window(ctx):
    """The settings page tells each output's state: with the shipped ViGEmClient.dll and neither the
    ViGEmBus driver nor vJoy, the pads and joystick lines say what is missing (orange); with the
    stand-in libraries every line is ready (green). A problem met while the window is open (the port
    taken) shows on its status line."""
    import zipfile
    if not ctx.shot_tool:
        raise AssertionError("the screenshot tool of the Linux build is missing (build/tests/ui/kestrova_x11_screenshot)")
    desktop = Desktop(ctx.shot_tool)
    for name, stand_ins in [("missing", False), ("ready", True)]:
        fresh_profile()
        folder = os.path.join(ctx.work, "outputs-" + name)
        os.makedirs(folder)
        with zipfile.ZipFile(the_zip(ctx)) as z:
            for member in z.namelist():
                base = member.split("/", 1)[-1]
                if base in ("kestrova.exe", "ViGEmClient.dll"):
                    with open(os.path.join(folder, base), "wb") as f:
                        f.write(z.read(member))
        if stand_ins:
            shutil.copy(os.path.join(ctx.fakes, "vigem", "ViGEmClient.dll"), folder)
            shutil.copy(os.path.join(ctx.fakes, "vjoy", "vJoyInterface.dll"), folder)
        k = Kestrova(os.path.join(folder, "kestrova.exe"), ctx.work, "outputs-" + name, [],
                     env={"KESTROVA_FAKE_LOG": windows_path(os.path.join(ctx.work, "outputs-calls.txt"))})
        holder = None
        try:
            window = desktop.find("Kestrova", 60)
            time.sleep(1.5)
            origin = desktop.origin(window)
            desktop.save(os.path.join(ctx.shots, f"windows-outputs-{name}.png"), origin)
            shot = os.path.join(ctx.work, f"outputs-{name}.png")
            # Ready is green (keyboard and mouse always), missing orange.
            orange, green, _ = inks(desktop, shot, origin, OUTPUTS)
            assert green > 0, (name, orange, green)
            assert (orange > 0) != stand_ins, (name, orange, green)
            if stand_ins:
                close_window(desktop, window, k)
                continue
            # Port 80 held elsewhere: Start fails, the box says so, and so does the status line.
            quiet = inks(desktop, shot, origin, STATUS_LINE)[2]
            holder = socket.socket()
            holder.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
            holder.bind(("0.0.0.0", 80))
            holder.listen()
            desktop.click(origin[0] + BUTTON_START[0], origin[1] + BUTTON_START[1])
            box = wait_for(lambda: [w for w in desktop.xdotool("search", "--onlyvisible", "--name", "^Kestrova$").split()
                                    if w != window], 15, "the error box")[0]
            desktop.xdotool("windowactivate", "--sync", box)
            desktop.key("Return")
            wait_for(lambda: inks(desktop, shot, origin, STATUS_LINE)[2] > quiet + 40, 10,
                     "the start failure on the status line")
            close_window(desktop, window, k)
        finally:
            if holder:
                holder.close()
            k.out.close()
            k.err.close()
            k.kill()


def above(upper, lower):
    """Whether X window upper is stacked above lower (there is no window manager to ask)."""
    listing = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True, timeout=20).stdout
    order = [int(m.group(1), 16) for m in re.finditer(r"^\s+(0x[0-9a-f]+) ", listing, re.M)]
    # xwininfo lists the top one first.
    return order.index(int(upper)) < order.index(int(lower))


def case_one_copy(ctx):
    """One copy per session: a second start of the window brings the first to the front and ends;
    a headless start beside a window, or beside another headless copy, says so and ends with 1; a
    port that another program holds gives the usual message."""
    if not ctx.shot_tool:
        raise AssertionError("the screenshot tool of the Linux build is missing (build/tests/ui/kestrova_x11_screenshot)")
    desktop = Desktop(ctx.shot_tool)
    fresh_profile()
    k = Kestrova(ctx.exe, ctx.work, "first-window", [])
    receiver_out = open(os.path.join(ctx.work, "one-copy-receiver.out"), "w")
    receiver = None
    try:
        first = desktop.find("Kestrova", 60)
        time.sleep(1)
        # Another program takes the focus.
        receiver = subprocess.Popen(["wine64", ctx.receiver, windows_path(os.path.join(ctx.work, "one-copy.txt")), "60"],
                                    stdin=subprocess.DEVNULL, stdout=receiver_out, stderr=subprocess.STDOUT)
        wait_for(lambda: "ready" in read_text(receiver_out.name), 60, "the receiver window to have the focus")
        receiver_window = desktop.find("Input receiver")
        assert above(receiver_window, first)
        began = time.monotonic()
        second = subprocess.run(["wine64", ctx.exe], stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        assert second.returncode == 0, second
        ctx.figures["second start to exit, s"] = round(time.monotonic() - began, 2)
        wait_for(lambda: above(first, receiver_window), 10, "the first window in front of the receiver")
        assert k.process.poll() is None
        assert len(desktop.xdotool("search", "--onlyvisible", "--name", "^Kestrova$").split()) == 1

        beside = subprocess.run(["wine64", console_face(ctx.exe), "--headless", "--port", "0",
                                 "--output", "log:-", "--no-pairing"],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        assert beside.returncode == 1, beside
        assert "Kestrova is already running in a window on this PC" in beside.stderr, beside.stderr
        close_window(desktop, first, k)
    finally:
        if receiver:
            receiver.kill()
            receiver.wait()
        receiver_out.close()
        k.out.close()
        k.err.close()
        k.kill()

    headless = Kestrova(ctx.exe, ctx.work, "first-headless", ["--headless", "--port", "0", "--output", "log:-",
                                                              "--no-pairing"])
    try:
        headless.wait_ready()
        again = subprocess.run(["wine64", console_face(ctx.exe), "--headless", "--port", "0",
                                "--output", "log:-", "--no-pairing"],
                               stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        assert again.returncode == 1, again
        assert "Another copy of Kestrova is already running on this PC without a window" in again.stderr, again.stderr
    finally:
        try:
            headless.stop()
        finally:
            headless.kill()

    taken = socket.socket()
    try:
        taken.bind(("0.0.0.0", 0))
        taken.listen()
        busy = subprocess.run(["wine64", console_face(ctx.exe), "--headless", "--port", str(taken.getsockname()[1]),
                               "--output", "log:-", "--no-pairing"],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    finally:
        taken.close()
    assert busy.returncode == 1, busy
    assert "Server could not be started!" in busy.stderr, busy.stderr


def roaming_folder():
    """The Wine user's %APPDATA%."""
    found = [f for f in glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Roaming"))
             if os.sep + "Public" + os.sep not in f]
    assert found, "no AppData\\Roaming in the Wine prefix"
    return found[0]


class WindowProgram:
    """One of the foreground tests' programs (tests/windows/foreground_window.cpp): a window that
    comes to the front at start and again on "front". Under Wine it announces the change itself,
    as Wine raises no foreground event."""

    def __init__(self, exe):
        self.process = subprocess.Popen(["wine64", exe, "--announce"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.expect_front()

    def expect_front(self):
        line = self.process.stdout.readline().strip()
        assert line == "front", f"the window did not come to the front: {line!r}"

    def front(self):
        self.process.stdin.write("front\n")
        self.process.stdin.flush()
        self.expect_front()

    def close(self):
        try:
            self.process.stdin.close()
            self.process.wait(timeout=20)
        except Exception:
            self.process.kill()
            self.process.wait()


def case_profile_switch(ctx):
    """Profiles follow the program in front: two windows of two programs take turns in front, and
    each switch lets go of the key that the console still holds before the new profile's key goes
    down (the output log); the headless runner tells each switch."""
    x, y, z = 2949120, 1376256, 2883584  # the keys X, Y and Z

    def profile(code, programs=""):
        return ('<?xml version="1.0" encoding="utf-8"?>\n<Setting os="Windows"><WiiUGamePad>'
                f'<Button name="A" value="{code}"/></WiiUGamePad>'
                + (f"<Programs>{programs}</Programs>" if programs else "") + "</Setting>\n")
    fresh_profile()
    profiles = os.path.join(roaming_folder(), "Kestrova", "profiles")
    os.makedirs(profiles)
    for name, text in [("Default", profile(x)), ("Racing", profile(y, '<Program exe="kestrova_fg_racer.exe"/>')),
                       ("Puzzles", profile(z, '<Program exe="KESTROVA_FG_PUZZLE.EXE"/>'))]:
        with open(os.path.join(profiles, name + ".xml"), "w", encoding="utf-8") as f:
            f.write(text)
    log = os.path.join(ctx.work, "profiles.log")
    k = Kestrova(ctx.exe, ctx.work, "profiles", ["--headless", "--client", "homebrew", "--port", "0",
                                                 "--output", "log:" + windows_path(log)])
    windows = []
    try:
        k.wait_ready()
        assert 'kestrova: profile "Default" is active' in read_text(k.err_path), read_text(k.err_path)
        held = pad(GAMEPAD_A)
        wait_for(lambda: udp_send(k.port, held) or log_has(log, "KeyDown", x), 10, "KeyDown X over UDP")
        folder = os.path.join(ctx.build, "tests", "windows")
        racer = puzzle = None
        for step, (up, down, line) in enumerate([
                (x, y, 'profile "Racing" is active (kestrova_fg_racer.exe is in front)'),
                (y, z, 'profile "Puzzles" is active (kestrova_fg_puzzle.exe is in front)'),
                (z, y, 'profile "Racing" is active (kestrova_fg_racer.exe is in front)')]):
            before = len(read_text(log))
            told = read_text(k.err_path).count(line)
            if step == 0:
                racer = WindowProgram(os.path.join(folder, "kestrova_fg_racer.exe"))
                windows.append(racer)
            elif step == 1:
                puzzle = WindowProgram(os.path.join(folder, "kestrova_fg_puzzle.exe"))
                windows.append(puzzle)
            else:
                racer.front()
            wait_for(lambda: read_text(k.err_path).count(line) > told, 20, line)
            key_up, key_down = f'"op":"KeyUp","code":{up}}}', f'"op":"KeyDown","code":{down}}}'
            wait_for(lambda: key_up in read_text(log)[before:], 10, f"KeyUp {up} at the switch")
            # Let go and pressed again: the new profile's key.
            udp_send(k.port, pad(0))
            wait_for(lambda: udp_send(k.port, held) or key_down in read_text(log)[before:], 10, f"KeyDown {down}")
            # A held key is pressed again by every message; from the switch on only the new one is.
            after = read_text(log)[before:]
            since = after[after.index(key_up):]
            assert key_down in since, after
            assert f'"op":"KeyDown","code":{up}}}' not in since, after
        k.stop()
        # Only read by the headless runner.
        with open(os.path.join(profiles, "Default.xml"), encoding="utf-8") as f:
            assert f.read() == profile(x)
    finally:
        for window in windows:
            window.close()
        k.kill()
        # The cases after this one start from the start-up assignments.
        fresh_profile()


CASES = [case_browser_log, case_uploads, case_non_ascii_folders, case_media_links, case_media_names,
         case_homebrew_log, case_sendinput, case_profile_switch, case_driver_libraries, case_pairing,
         case_gate, case_window, case_package, case_installer, case_pads_without_driver,
         case_vjoy_install_folder, case_outputs_in_window, case_one_copy]


# About how long each case takes, in seconds, to share the cases among runs side by side; a case
# not named takes 2.
CASE_SECONDS = {"case_window": 33, "case_installer": 15, "case_outputs_in_window": 16, "case_one_copy": 8}


def groups(count):
    """CASES shared among count groups of about the same length: the longest case first, each to the
    group with the least so far. Each group keeps the order of CASES; empty groups are left out."""
    shares = [[] for _ in range(count)]
    for case in sorted(CASES, key=lambda c: -CASE_SECONDS.get(c.__name__, 2)):
        min(shares, key=lambda g: sum(CASE_SECONDS.get(c.__name__, 2) for c in g)).append(case)
    return [[c.__name__ for c in CASES if c in group] for group in shares if group]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build")
    parser.add_argument("--work")
    parser.add_argument("--linux-build", default="build", help="where the screenshot tool was built")
    parser.add_argument("--screenshots", help="where the window's pictures go")
    parser.add_argument("--groups", type=int, help="print the cases shared among this many runs, one run a line")
    parser.add_argument("cases", nargs="*")
    options = parser.parse_args()
    if options.groups:
        for group in groups(options.groups):
            print(" ".join(group))
        return 0
    if not options.build or not options.work:
        parser.error("--build and --work are needed")
    unknown = set(options.cases) - {c.__name__ for c in CASES}
    if unknown:
        parser.error(f"no such case: {' '.join(sorted(unknown))}")

    class Context:
        pass
    ctx = Context()
    ctx.build = os.path.abspath(options.build)
    ctx.exe = os.path.abspath(os.path.join(options.build, "src", "kestrova.exe"))
    ctx.receiver = os.path.abspath(os.path.join(options.build, "tests", "windows", "kestrova_input_receiver.exe"))
    ctx.fakes = os.path.abspath(os.path.join(options.build, "tests", "windows", "fakes"))
    ctx.work = os.path.abspath(options.work)
    ctx.shots = os.path.abspath(options.screenshots or os.path.join(options.work, "screenshots"))
    tool = os.path.abspath(os.path.join(options.linux_build, "tests", "ui", "kestrova_x11_screenshot"))
    ctx.shot_tool = tool if os.path.exists(tool) else None
    ctx.figures = {}
    shutil.rmtree(ctx.work, ignore_errors=True)
    os.makedirs(ctx.work)
    os.makedirs(ctx.shots, exist_ok=True)

    passed = failed = 0
    for case in CASES:
        if options.cases and case.__name__ not in options.cases:
            continue
        began = time.monotonic()
        try:
            case(ctx)
            passed += 1
            print(f"  ok    {case.__name__} ({time.monotonic() - began:.1f} s)", flush=True)
        except Exception:
            failed += 1
            print(f"  FAIL  {case.__name__} ({time.monotonic() - began:.1f} s)", flush=True)
            traceback.print_exc()
    for name, value in ctx.figures.items():
        print(f"  {name}: {value}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
