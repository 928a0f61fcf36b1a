// Starts and stops the headless program for the browser tests, on a port it picks itself, with
// its output events written to a log file and a media folder of its own.
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
// The build folder: KESTROVA_BUILD (relative to the repository), else build.
export const buildDir = resolve(repoRoot, process.env.KESTROVA_BUILD || 'build');
export const programPath = join(buildDir, 'src', 'kestrova');
// The web module with screen regions a test edits while pages stay open (tests/browser/layout_server.cpp).
export const layoutServerPath = join(buildDir, 'tests', 'browser', 'kestrova_layout_server');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// withMedia false: no media folder chosen. pairing true: browsers must pair first (the program's
// default); the tests of the pages themselves run without. configDir: the user folder of the
// program (approved consoles), to keep it over a restart; a fresh one by default.
// args: more options for the program.
export async function startKestrova({ withMedia = true, pairing = false, configDir = null, port = null, args: more = [] } = {}) {
  const folder = mkdtempSync(join(tmpdir(), 'kestrova-browser-'));
  const mediaDir = join(folder, 'media');
  const logFile = join(folder, 'output.log');
  const { mkdirSync } = await import('node:fs');
  mkdirSync(mediaDir);
  // Port 0: the program takes a free port itself and names it on standard error. A port picked
  // here and closed again could be taken by another process's connection before the program
  // binds it.
  const args = ['--headless', '--port', String(port || 0), '--output', `log:${logFile}`];
  if (withMedia) args.push('--media', mediaDir);
  if (!pairing) args.push('--no-pairing');
  args.push(...more);
  const env = { ...process.env, XDG_CONFIG_HOME: configDir || join(folder, 'config') };
  const child = spawn(programPath, args, { stdio: ['ignore', 'pipe', 'pipe'], env });
  let stderr = '';
  let stdout = '';
  child.stderr.on('data', (d) => { stderr += d; });
  child.stdout.on('data', (d) => { stdout += d; });
  let exited = null;
  child.on('exit', (code, signal) => { exited = { code, signal }; });

  // The port it listens on, from the line it prints for scripts; a port asked for must be that one.
  const deadline = Date.now() + 15000;
  for (;;) {
    if (exited) throw new Error(`kestrova ended at start (${JSON.stringify(exited)}): ${stderr}`);
    const printed = stderr.match(/^kestrova: listening on TCP port (\d+)\n/m);
    if (printed) {
      if (port && Number(printed[1]) !== port) {
        child.kill('SIGKILL');
        throw new Error(`kestrova listens on port ${printed[1]}, not ${port}: ${stderr}`);
      }
      port = Number(printed[1]);
      break;
    }
    if (Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error(`kestrova named no port: ${stdout} ${stderr}`);
    }
    await sleep(20);
  }
  const baseUrl = `http://127.0.0.1:${port}`;
  for (;;) {
    if (exited) throw new Error(`kestrova ended at start (${JSON.stringify(exited)}): ${stderr}`);
    try {
      const answer = await fetch(`${baseUrl}/info.html`);
      if (answer.status === 200) break;
    } catch { /* not listening yet */ }
    if (Date.now() > deadline) {
      child.kill('SIGKILL');
      throw new Error(`kestrova did not answer on port ${port}: ${stderr}`);
    }
    await sleep(100);
  }

  return {
    port,
    baseUrl,
    mediaDir,
    logFile,
    // The pairing code the program printed last, as shown ("1234 5678").
    pairingCode() {
      const codes = [...stdout.matchAll(/Pairing code for a new console \([^)]*\): (\d{4} \d{4})/g)];
      return codes.length ? codes[codes.length - 1][1] : null;
    },
    // What the program printed so far.
    output() {
      return stdout;
    },
    logLines() {
      if (!existsSync(logFile)) return [];
      return readFileSync(logFile, 'utf8').split('\n').filter((l) => l.trim() !== '').map((l) => JSON.parse(l));
    },
    // Waits until a log line matches; returns it, or throws after timeoutMs.
    async waitForLog(match, timeoutMs = 5000) {
      const end = Date.now() + timeoutMs;
      for (;;) {
        const line = this.logLines().find(match);
        if (line) return line;
        if (Date.now() > end) throw new Error(`no matching log line; log:\n${this.logLines().map((l) => JSON.stringify(l)).join('\n')}`);
        await sleep(50);
      }
    },
    async stop() {
      if (!exited) {
        child.kill('SIGTERM');
        const end = Date.now() + 10000;
        while (!exited && Date.now() < end) await sleep(50);
        if (!exited) child.kill('SIGKILL');
      }
      rmSync(folder, { recursive: true, force: true });
    },
  };
}

// Starts the layout server; edit() sends one command (fields as an array, rectangles in GamePad
// pixels) and resolves with the layout's version once it is applied.
export async function startLayoutServer() {
  const child = spawn(layoutServerPath, [], { stdio: ['pipe', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  const waiting = [];
  child.stderr.on('data', (d) => { stderr += d; });
  child.stdout.on('data', (d) => {
    stdout += d;
    let end;
    while ((end = stdout.indexOf('\n')) >= 0) {
      const line = stdout.slice(0, end);
      stdout = stdout.slice(end + 1);
      const next = waiting.shift();
      if (next) next(line);
    }
  });
  const nextLine = (timeoutMs = 10000) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`layout server: no answer; ${stderr}`)), timeoutMs);
    waiting.push((line) => { clearTimeout(timer); resolve(line); });
  });
  const first = await nextLine();
  const port = Number((first.match(/^port (\d+)$/) || [])[1]);
  if (!port) throw new Error(`layout server: ${first} ${stderr}`);
  return {
    port,
    baseUrl: `http://127.0.0.1:${port}`,
    async edit(fields) {
      const answer = nextLine();
      child.stdin.write(fields.join('\t') + '\n');
      const line = await answer;
      const version = line.match(/^ok (\d+)$/);
      if (!version) throw new Error(`layout server: ${fields.join(' ')}: ${line}`);
      return Number(version[1]);
    },
    async stop() {
      child.stdin.end();
      const end = Date.now() + 5000;
      while (child.exitCode === null && child.signalCode === null && Date.now() < end) await sleep(20);
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    },
  };
}
