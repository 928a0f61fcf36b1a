#!/usr/bin/env python3
"""The command lines of README.md, and where each one is run as written.

Every line of the README's code blocks is listed in WHERE with the place that runs it: this
machine (tests/suites/readme.sh), the package suite, the kernel suite's machine, CI itself, or
nothing for blocks that are not commands. A line the table does not know, or a table entry the
README no longer has, fails `check`, so a new or changed command cannot go untested.

  readme_commands.py check            the table and the README agree; the named runners run them
  readme_commands.py list PLACE       the lines PLACE runs, one per line, in the README's order
  readme_commands.py run PLACE        runs PLACE's lines here as the README has them (see run_here)
"""
import os
import re
import signal
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
README = os.path.join(ROOT, "README.md")

# Where each command line runs. Places:
#   here     tests/suites/readme.sh runs it on this machine ("serves": until it prints the
#            address, then Ctrl+C)
#   package  tests/suites/package.sh runs it (it builds and installs the package)
#   kernel   tests/kernel/device_checks.py runs it as root in the kernel suite's machine
#   unit     the unit file's ExecStart, run by the kernel suite's machine as a normal user
#   ci       .ci/run runs it; suite: scripts/test runs every tests/suites/*.sh
#   windows  tests/suites/windows.sh runs it
#   text     not a command (a file listing, a message)
#   none     cannot run in a test (the reason is the value's second part)
WHERE = {
    "bash scripts/package": ("package",),
    "sudo apt install ./build/kestrova_*.deb": ("package",),
    "bash scripts/run": ("here", "serves"),
    "bash scripts/test": ("ci",),
    "bash tests/suites/kernel.sh": ("suite",),
    "build/src/kestrova --headless --client homebrew": ("here", "serves"),
    "build/src/kestrova --save-settings ~/kestrova-settings.xml": ("here", "ends"),
    "build/src/kestrova --headless --client homebrew --settings ~/kestrova-settings.xml": ("here", "serves"),
    "echo uinput | sudo tee /etc/modules-load.d/uinput.conf && sudo modprobe uinput": ("kernel",),
    "echo 'KERNEL==\"uinput\", SUBSYSTEM==\"misc\", MODE=\"0660\", GROUP=\"input\", "
    "OPTIONS+=\"static_node=uinput\"' | sudo tee /etc/udev/rules.d/60-kestrova-uinput.rules": ("kernel",),
    "sudo udevadm control --reload-rules && sudo udevadm trigger": ("kernel",),
    "sudo usermod -aG input \"$USER\"": ("kernel",),
    "echo \"$USER - rtprio 1\" | sudo tee /etc/security/limits.d/kestrova.conf": ("kernel",),
    "mkdir -p ~/.config/kestrova && kestrova --save-settings ~/.config/kestrova/Settings.xml": ("package",),
    "systemctl --user enable --now kestrova": (
        "none", "a user service manager needs systemd as the init process, which no test machine here has; "
        "the package suite verifies the unit with systemd-analyze and runs its command line"),
    "[Unit]": ("unit",),
    "bash scripts/build-windows": ("windows",),
    "src/": ("text",),
    "{\"wiiUGamePad\":{\"hold\":32768,\"lStickX\":0.5,\"lStickY\":0,\"tpTouch\":1,\"tpX\":427,\"tpY\":240}}": ("text",),
}

# Where each place's runner is, and the words that show it runs the place's lines.
RUNNERS = {
    "here": ("tests/suites/readme.sh", "readme_commands.py run here"),
    "package": ("tests/suites/package.sh", "readme_commands.py"),
    "kernel": ("tests/kernel/device_checks.py", "readme_lines(\"kernel\")"),
    "unit": ("tests/kernel/device_checks.py", "readme_unit()"),
    "ci": (".ci/run", "bash scripts/test"),
    "suite": ("scripts/test", "for suite in tests/suites/*.sh"),
    "windows": ("tests/suites/windows.sh", "bash scripts/build-windows"),
}


def strip_comment(line):
    """The line without a shell comment at its end (a # outside quotes, after a space)."""
    quote = None
    for i, c in enumerate(line):
        if quote:
            if c == quote:
                quote = None
        elif c in "'\"":
            quote = c
        elif c == "#" and (i == 0 or line[i - 1].isspace()):
            return line[:i].rstrip()
    return line.rstrip()


def blocks(text):
    """The README's indented code blocks: lists of (line number, line) without the indent."""
    found, current, indent = [], [], None
    previous_blank = True
    for number, raw in enumerate(text.split("\n"), 1):
        stripped = raw.lstrip(" ")
        lead = len(raw) - len(stripped)
        if current and (stripped == "" or lead >= indent):
            current.append((number, raw[indent:]))
        elif stripped and lead >= 4 and previous_blank and not re.match(r"(\d+\.|[-*|])\s", stripped):
            if current:
                found.append(current)
            current, indent = [(number, stripped)], lead
        else:
            if current:
                found.append(current)
            current, indent = [], None
        previous_blank = stripped == ""
    if current:
        found.append(current)
    return found


def commands(text):
    """(line number, command) of every command of every block; a block that starts like a file
    (a unit's [Unit], a tree's folder) is one entry, its first line."""
    result = []
    for block in blocks(text):
        lines = [(n, line) for n, line in block if line.strip()]
        first = lines[0][1].strip()
        if first.startswith("[") or first.endswith("/") or first.startswith("{"):
            result.append((lines[0][0], first))
            continue
        pending, start = "", None
        for n, line in lines:
            line = strip_comment(line) if not pending else strip_comment(line).lstrip()
            if not line:
                continue
            start = start or n
            if line.endswith("\\"):
                pending += line[:-1].rstrip() + " "
                continue
            result.append((start, pending + line))
            pending, start = "", None
    return result


def readme_commands():
    with open(README, encoding="utf-8") as f:
        return commands(f.read())


def lines_of(place):
    seen, result = set(), []
    for _, command in readme_commands():
        if WHERE.get(command, ("",))[0] == place and command not in seen:
            seen.add(command)
            result.append(command)
    return result


def unit_exec_start():
    """The command line of the README's unit file (its ExecStart=)."""
    with open(README, encoding="utf-8") as f:
        text = f.read()
    for block in blocks(text):
        if block[0][1].strip() == "[Unit]":
            for _, line in block:
                if line.startswith("ExecStart="):
                    return line[len("ExecStart="):].strip()
    raise LookupError("the README has no unit file with an ExecStart= line")


def check():
    problems = []
    found = readme_commands()
    for number, command in found:
        if command not in WHERE:
            problems.append(f"README.md:{number}: no test runs this line; add it to WHERE: {command}")
    listed = {command for _, command in found}
    for command in WHERE:
        if command not in listed:
            problems.append(f"WHERE names a line the README no longer has: {command}")
    for place, (path, words) in RUNNERS.items():
        with open(os.path.join(ROOT, path), encoding="utf-8") as f:
            if words not in f.read():
                problems.append(f"{path} does not run the README's {place} lines ({words})")
    for problem in problems:
        print(problem)
    places = {}
    for command in listed:
        places.setdefault(WHERE.get(command, ("?",))[0], []).append(command)
    for place in sorted(places):
        print(f"{place}: {len(places[place])} line(s)")
    return 1 if problems else 0


def shell_environment(home):
    """The README's user: a home of its own, no display (so the program runs headless), and a sudo
    that runs the command as it is where root has no sudo."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME")}
    env["HOME"] = home
    if os.geteuid() == 0 and not any(os.access(os.path.join(p, "sudo"), os.X_OK)
                                     for p in env.get("PATH", "").split(":") if p):
        shims = os.path.join(home, ".readme-shims")
        os.makedirs(shims, exist_ok=True)
        with open(os.path.join(shims, "sudo"), "w") as f:
            f.write('#!/bin/sh\n# root needs no sudo\nexec "$@"\n')
        os.chmod(os.path.join(shims, "sudo"), 0o755)
        env["PATH"] = shims + ":" + env.get("PATH", "")
    return env


ADDRESS = re.compile(r"^(http://\S+|\d+\.\d+\.\d+\.\d+:\d+)$")


def serve(command, env, seconds=600):
    """Runs a command that starts the server: it must print an address to enter on the console and
    end with status 0 on Ctrl+C. Returns what went wrong, or None."""
    process = subprocess.Popen(["bash", "-c", command], cwd=ROOT, env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, start_new_session=True)
    seen, address = [], None
    timer = subprocess.Popen(["sleep", str(seconds)])
    try:
        for line in process.stdout:
            seen.append(line.rstrip("\n"))
            if ADDRESS.match(seen[-1]):
                address = seen[-1]
                break
            if timer.poll() is not None:
                break
    finally:
        timer.kill()
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGINT)
        try:
            rest, _ = process.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            rest, _ = process.communicate()
    if address is None:
        return "printed no address:\n" + "\n".join(seen) + (rest or "")
    print(f"   {address}")
    if process.returncode != 0:
        return f"ended with status {process.returncode} on Ctrl+C:\n" + (rest or "")
    return None


def run_here():
    """Runs the lines for this machine in the README's order, in one home folder (a file one line
    writes is there for the next)."""
    failed = 0
    with tempfile.TemporaryDirectory(prefix="kestrova-readme-") as home:
        env = shell_environment(home)
        for command in lines_of("here"):
            how = WHERE[command][1]
            print(f"$ {command}", flush=True)
            if how == "serves":
                problem = serve(command, env)
            else:
                done = subprocess.run(["bash", "-c", command], cwd=ROOT, env=env, stdin=subprocess.DEVNULL,
                                      capture_output=True, text=True, timeout=600)
                problem = None if done.returncode == 0 else \
                    f"status {done.returncode}:\n{done.stdout}{done.stderr}"
            if problem:
                failed += 1
                print(f"FAILED: {command}: {problem}", flush=True)
            else:
                print(f"ok: {command}", flush=True)
        # What the lines promise: the file --save-settings wrote is a settings file, read above.
        saved = os.path.join(home, "kestrova-settings.xml")
        if "build/src/kestrova --save-settings ~/kestrova-settings.xml" in lines_of("here"):
            with open(saved, encoding="utf-8") as f:
                head = f.read(4096)
            if "<" not in head:
                failed += 1
                print(f"FAILED: {saved} is no settings file: {head[:200]}")
    print(f"{len(lines_of('here')) - failed} passed, {failed} failed")
    return 1 if failed else 0


def main(argv):
    if argv[:1] == ["check"]:
        return check()
    if len(argv) == 2 and argv[0] == "list":
        print("\n".join(lines_of(argv[1])))
        return 0
    if argv == ["run", "here"]:
        return run_here()
    print(__doc__.strip().split("\n\n")[-1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
