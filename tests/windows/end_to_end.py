#!/usr/bin/env python3
"""kestrova.exe under Wine, driven from outside by real clients: HTTP, a WebSocket and UDP on
127.0.0.1. Checks what the program outputs (its log, the input a focused Windows window receives,
the calls into the driver libraries), the media uploads, and that Ctrl+C stops it cleanly.

Run by tests/suites/windows.sh with WINEPREFIX, DISPLAY and PATH (wine64) prepared:
  end_to_end.py --build BUILD-FOLDER --work SCRATCH-FOLDER
"""

import argparse
import base64
import ctypes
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


def free_port(kind=socket.SOCK_STREAM):
    with socket.socket(socket.AF_INET, kind) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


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

class Kestrova:
    def __init__(self, exe, work, name, args, env=None):
        self.out_path = os.path.join(work, name + ".out")
        self.err_path = os.path.join(work, name + ".err")
        self.out = open(self.out_path, "w")
        self.err = open(self.err_path, "w")
        self.process = subprocess.Popen(["wine64", exe] + args, stdin=subprocess.DEVNULL, stdout=self.out,
                                        stderr=self.err, env=dict(os.environ, **(env or {})))
        self.started = time.monotonic()

    def wait_ready(self):
        def ready():
            if self.process.poll() is not None:
                raise AssertionError(f"kestrova.exe ended at start ({self.process.returncode}): "
                                     + read_text(self.err_path))
            text = read_text(self.out_path)
            return ("URL to use" in text or "IP address to use" in text) and re.search(r":\d+\s*$", text, re.M)
        wait_for(ready, 60, "kestrova.exe to listen")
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
    port = free_port()
    log = os.path.join(ctx.work, "browser.log")
    media = os.path.join(ctx.work, "media-browser")
    os.makedirs(media)
    k = Kestrova(ctx.exe, ctx.work, "browser", ["--headless", "--port", str(port), "--output",
                                               "log:" + windows_path(log), "--media", windows_path(media),
                                               "--no-pairing"])
    try:
        ctx.figures["start to listening, s"] = round(k.wait_ready(), 2)
        http = Http(port)
        status, page = http.request("GET", "/info.html")
        assert status == 200 and b"<html" in page.lower(), status
        http.button(pad(GAMEPAD_A))
        wait_for(lambda: log_has(log, "KeyDown", KEY_A), 10, "KeyDown A after POST /button")
        http.button(pad(0))
        wait_for(lambda: log_has(log, "KeyUp", KEY_A), 10, "KeyUp A after POST /button")

        ws = WebSocket(port)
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
    port = free_port()
    media = os.path.join(ctx.work, "media-uploads")
    os.makedirs(media)
    k = Kestrova(ctx.exe, ctx.work, "uploads", ["--headless", "--port", str(port), "--output", "log:-",
                                               "--media", windows_path(media), "--no-pairing"])
    try:
        k.wait_ready()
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
    port = free_port(socket.SOCK_DGRAM)
    log = os.path.join(ctx.work, "homebrew.log")
    settings = os.path.join(ctx.work, "motion-settings.xml")
    with open(settings, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="utf-8"?>\n<Setting os="Windows"><WiiUGamePad><Motion>'
                '<Gyro target="pointer" pointerSensitivity="20"/><Trackpad enabled="false"/>'
                '</Motion></WiiUGamePad></Setting>\n')
    k = Kestrova(ctx.exe, ctx.work, "homebrew", ["--headless", "--client", "homebrew", "--port", str(port),
                                                "--output", "log:" + windows_path(log), "--pointer-smoothing", "off",
                                                "--settings", windows_path(settings)])
    try:
        k.wait_ready()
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
    port = free_port()
    k = None
    try:
        wait_for(lambda: "ready" in read_text(receiver_out.name), 60, "the receiver window to have the focus")
        k = Kestrova(ctx.exe, ctx.work, "sendinput", ["--headless", "--port", str(port), "--output", "sendinput",
                                                      "--no-pairing"])
        k.wait_ready()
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
    exe = shutil.copy(ctx.exe, folder)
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
    port = free_port()
    k = Kestrova(exe, ctx.work, "drivers", ["--headless", "--port", str(port), "--output", "sendinput", "--settings",
                                           windows_path(settings), "--no-pairing"],
                 env={"KESTROVA_FAKE_LOG": windows_path(calls)})
    try:
        k.wait_ready()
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
    port = free_port()
    log = os.path.join(ctx.work, "pairing.log")
    # Wine sets %APPDATA% from the prefix's user profile.
    stored_files = glob.glob(os.path.join(os.environ["WINEPREFIX"], "drive_c", "users", "*", "AppData", "Roaming",
                                          "Kestrova", "consoles.xml"))
    for path in stored_files:
        os.remove(path)
    k = Kestrova(ctx.exe, ctx.work, "pairing", ["--headless", "--port", str(port), "--output", "log:" + windows_path(log)])
    try:
        k.wait_ready()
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
        port = free_port()
        k = Kestrova(ctx.exe, ctx.work, name, ["--headless", "--port", str(port), "--output", "log:-"] + args, env=user)
        k.wait_ready()
        return k, Http(port)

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

    def click(self, x, y, button=1):
        self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("click", button)
        time.sleep(0.3)

    def drag(self, start, end, steps=8):
        """The left button held from start to end, through a few points between."""
        self.xdotool("mousemove", "--sync", *start)
        self.xdotool("mousedown", 1)
        time.sleep(0.1)
        for i in range(1, steps + 1):
            self.xdotool("mousemove", "--sync", *(a + (b - a) * i // steps for a, b in zip(start, end)))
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
MAPPING = {"A": (600, 434), "B": (600, 402), "X": (600, 370), "Y": (600, 338), "L": (360, 51)}
MENU_CLEAR = (41, 35)  # from where a mapping button's menu was opened
# The GamePad's screen (427 x 240, half its pixels), "+" below the regions' list, the first row's
# mapping button.
SCREEN, REGION_ADD, REGION_BUTTON = (697, 28), (711, 380), (1070, 304)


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
        desktop.click(*at((MAPPING["L"][0] + MENU_CLEAR[0], MAPPING["L"][1] + MENU_CLEAR[1])))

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
    port = free_port()
    log = os.path.join(ctx.work, "gate.log")
    k = Kestrova(ctx.exe, ctx.work, "gate", ["--headless", "--port", str(port), "--output", "log:" + windows_path(log)])
    try:
        k.wait_ready()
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
        try:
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


def case_package(ctx):
    """The zip carries the pad driver's client library beside the exe, and its licence text."""
    import zipfile
    with zipfile.ZipFile(the_zip(ctx)) as z:
        names = {n.split("/", 1)[1]: n for n in z.namelist() if "/" in n}
        assert {"kestrova.exe", "ViGEmClient.dll", "LICENSES.txt"} <= set(names), sorted(names)
        dll = z.read(names["ViGEmClient.dll"])
        licences = z.read(names["LICENSES.txt"]).decode("utf-8")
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
    rows = [("shipped", True, BUS_MISSING),
            ("no-dll", False, "kestrova: warning: the virtual Xbox 360 pad needs its client library ViGEmClient.dll, "
                              "which is missing beside kestrova.exe")]
    for name, with_dll, warning in rows:
        folder = os.path.join(ctx.work, "pads-" + name)
        os.makedirs(folder)
        with zipfile.ZipFile(the_zip(ctx)) as z:
            for member in z.namelist():
                base = member.split("/", 1)[-1]
                if base == "kestrova.exe" or (with_dll and base == "ViGEmClient.dll"):
                    with open(os.path.join(folder, base), "wb") as f:
                        f.write(z.read(member))
        shutil.copy(os.path.join(ctx.fakes, "vjoy", "vJoyInterface.dll"), folder)
        exe = os.path.join(folder, "kestrova.exe")
        calls = os.path.join(ctx.work, "pads-" + name + "-calls.txt")
        # Y presses the Xbox pad's first control, X joystick button 1.
        settings = settings_binding(ctx, folder, {"Y": 8193, "X": 4097})
        port = free_port()
        k = Kestrova(exe, ctx.work, "pads-" + name, ["--headless", "--client", "browser", "--port", str(port),
                                                     "--output", "sendinput",
                                                     "--settings", windows_path(settings), "--no-pairing"],
                     env={"KESTROVA_FAKE_LOG": windows_path(calls)})
        try:
            k.wait_ready()
            wait_for(lambda: warning in read_text(k.err_path), 10, f"{name}: the warning in " + read_text(k.err_path))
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
        assert "DualShock" not in err, err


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
    exe = shutil.copy(ctx.exe, folder)  # alone: no library beside it
    settings = settings_binding(ctx, folder, {"X": 4097})
    for name, set_up, tear_down, found in rows:
        calls = os.path.join(ctx.work, "vjoy-" + name + "-calls.txt")
        set_up()
        try:
            port = free_port()
            out_path = os.path.join(ctx.work, "vjoy-" + name + ".out")
            with open(out_path, "w") as out:
                process = subprocess.Popen(["wine64", exe, "--headless", "--client", "browser", "--port", str(port),
                                            "--output", "sendinput",
                                            "--settings", windows_path(settings), "--no-pairing"],
                                           cwd=current if os.path.isdir(current) else folder, stdin=subprocess.DEVNULL,
                                           stdout=out, stderr=subprocess.DEVNULL,
                                           env=dict(os.environ, KESTROVA_FAKE_LOG=windows_path(calls)))
            try:
                # The address lines come after the output and the joystick are connected.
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


CASES = [case_browser_log, case_uploads, case_non_ascii_folders, case_homebrew_log, case_sendinput, case_driver_libraries, case_pairing,
         case_gate, case_window, case_package, case_pads_without_driver,
         case_vjoy_install_folder]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--linux-build", default="build", help="where the screenshot tool was built")
    parser.add_argument("--screenshots", help="where the window's pictures go")
    parser.add_argument("cases", nargs="*")
    options = parser.parse_args()

    class Context:
        pass
    ctx = Context()
    ctx.build = os.path.abspath(options.build)
    ctx.exe = os.path.abspath(os.path.join(options.build, "src", "app", "kestrova.exe"))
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
