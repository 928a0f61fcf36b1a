// The console pages in a real browser (Debian chromium through playwright-core) against the
// running headless program: each console is emulated by its user agent and its controls.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, existsSync, readdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { startKestrova, startLayoutServer, buildDir } from './kestrova_process.mjs';

const agents = {
  wiiu: 'Mozilla/5.0 (Nintendo WiiU) AppleWebKit/536.30 (KHTML, like Gecko) NX/3.0.4.2.12 NintendoBrowser/4.3.1.11264.US',
  wiiuOld: 'Mozilla/5.0 (Nintendo WiiU) AppleWebKit/534.52 (KHTML, like Gecko) NX/2.1.0.8.21 NintendoBrowser/1.1.0.7579.EU',
  new3ds: 'Mozilla/5.0 (New Nintendo 3DS like iPhone) AppleWebKit/536.30 (KHTML, like Gecko) NX/3.0.0.5.15 Mobile NintendoBrowser/1.3.10126.EU',
  n3ds: 'Mozilla/5.0 (Nintendo 3DS; U; ; en) Version/1.7630.EU',
  nswitch: 'Mozilla/5.0 (Nintendo Switch; WifiWebAuthApplet) AppleWebKit/606.4 (KHTML, like Gecko) NF/6.0.1.15.4 NintendoBrowser/5.1.0.20393',
  wii: 'Opera/9.30 (Nintendo Wii; U; ; 3642; en)',
  desktop: 'Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36',
};

// GamePad A's start-up assignment is the A key (scan code 0x1E in bits 16 to 23).
const A_KEY = 0x001E0000;
const GAMEPAD_A = 0x00008000;
const screenshots = join(buildDir, 'screenshots');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Counts what a page sends: WebSocket frames and POST bodies, with their texts.
const countSends = `
  window.__sent = [];
  const wsSend = WebSocket.prototype.send;
  WebSocket.prototype.send = function (data) { window.__sent.push({ t: performance.now(), data: String(data) }); return wsSend.call(this, data); };
  const xhrSend = XMLHttpRequest.prototype.send;
  XMLHttpRequest.prototype.send = function (body) { if (body !== undefined && body !== null && typeof body === 'string') window.__sent.push({ t: performance.now(), data: body }); return xhrSend.call(this, body); };
`;

// The Wii U browser's GamePad interface; the test sets window.__hold, and any other field
// (gyro, touch) through window.__state.
const wiiuGamePad = `
  window.__hold = 0;
  window.__state = {};
  window.wiiu = { gamepad: { update: function () {
    return Object.assign({ isEnabled: 1, isDataValid: 1, hold: window.__hold, tpTouch: 0, tpX: 0, tpY: 0, tpValidity: 3,
      lStickX: 0, lStickY: 0, rStickX: 0, rStickY: 0, accX: 0, accY: 0, accZ: 0, gyroX: 0, gyroY: 0, gyroZ: 0,
      angleX: 0, angleY: 0, angleZ: 0, volume: 0 }, window.__state);
  } } };
`;

// A New 3DS gamepad whose buttons and axes the test sets through window.__pad.
const new3dsGamepad = `
  window.__pad = { pressed: [], axes: [0, 0, 0, 0] };
  navigator.getGamepads = function () {
    const buttons = [];
    for (let i = 0; i < 16; i++) {
      const on = window.__pad.pressed.indexOf(i) !== -1;
      buttons.push({ pressed: on, value: on ? 1 : 0 });
    }
    return [{ id: 'New 3DS', index: 0, connected: true, buttons, axes: window.__pad.axes.slice() }];
  };
`;

let browser;
let kestrova;

async function newPage(userAgent, scripts = [], options = {}) {
  const context = await browser.newContext({ userAgent, viewport: { width: 1280, height: 598 }, ...options });
  for (const script of scripts) await context.addInitScript(script);
  const page = await context.newPage();
  page.on('pageerror', (e) => { page.__errors = (page.__errors || []).concat(String(e)); });
  return { context, page };
}

// Sends counted over one second, once the page has been sending for a while.
async function sendsPerSecond(page) {
  await page.waitForFunction(() => window.__sent.length > 3, null, { timeout: 5000 });
  const from = await page.evaluate(() => performance.now());
  await sleep(1000);
  return page.evaluate((start) => window.__sent.filter((s) => s.t >= start && s.t < start + 1000).length, from);
}

function keyLines(code, op) {
  return (l) => l.dev === 'input' && l.op === op && l.code === code;
}

before(async () => {
  mkdirSync(screenshots, { recursive: true });
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'],
  });
  kestrova = await startKestrova();
});

after(async () => {
  if (browser) await browser.close();
  if (kestrova) await kestrova.stop();
});

describe('menu page', () => {
  const cases = [
    ['wiiu', ['PC Inputs', 'Videos', 'Images', 'Information'], 'wiiuicon wiiuicon-wiiu-gamepad'],
    ['wii', ['PC Inputs', 'Information'], 'wiiuicon wiiuicon-wii-text'],
    ['new3ds', ['PC Inputs', 'Videos', 'Information'], 'fa fa-gamepad'],
    ['n3ds', ['PC Inputs', 'Information'], 'fa fa-gamepad'],
    ['nswitch', ['PC Inputs', 'Information'], 'wiiuicon wiiuicon-joy-con-controllers'],
  ];
  for (const [agent, titles, firstIcon] of cases) {
    test(`entries for ${agent}`, async () => {
      const { context, page } = await newPage(agents[agent]);
      await page.goto(`${kestrova.baseUrl}/`);
      await page.waitForSelector('.btn-mainmenu');
      const entries = await page.$$eval('.btn-mainmenu', (links) => links.map((a) => ({
        title: a.textContent.trim(), href: a.getAttribute('href'), icon: a.querySelector('i').className })));
      assert.deepEqual(entries.map((e) => e.title), titles);
      assert.equal(entries[0].href, 'pc.html');
      assert.equal(entries[0].icon, firstIcon);
      assert.equal(await page.title(), 'Kestrova');
      if (agent === 'wiiu') await page.screenshot({ path: join(screenshots, 'menu.png') });
      assert.deepEqual(page.__errors || [], []);
      await context.close();
    });
  }

  test('a desktop browser is sent to the help page', async () => {
    const { context, page } = await newPage(agents.desktop);
    for (const path of ['/', '/pc.html', '/image', '/video']) {
      await page.goto(`${kestrova.baseUrl}${path}`);
      assert.equal(new URL(page.url()).pathname, '/info.html', path);
      assert.match(await page.textContent('h1'), /Kestrova/);
    }
    await context.close();
  });

  test('a Wii is sent from the input page to the help page', async () => {
    const { context, page } = await newPage(agents.wii);
    await page.goto(`${kestrova.baseUrl}/pc.html`);
    assert.equal(new URL(page.url()).pathname, '/info.html');
    await context.close();
  });

  test('unknown paths get the error page', async () => {
    const { context, page } = await newPage(agents.wiiu);
    const answer = await page.goto(`${kestrova.baseUrl}/no/such/page.html`);
    assert.equal(answer.status(), 404);
    assert.equal(await page.textContent('h1'), 'Error 404');
    assert.equal(await page.getAttribute('a.logo-link', 'href'), '/');
    await context.close();
  });
});

describe('input pages', () => {
  test('Wii U over WebSocket: Connected, every 10 ms, A becomes the A key', async (t) => {
    const { context, page } = await newPage(agents.wiiu, [countSends, wiiuGamePad]);
    await page.goto(`${kestrova.baseUrl}/pc.html`);
    await page.waitForFunction(() => document.getElementById('status').textContent === 'Connected');
    const rate = await sendsPerSecond(page);
    t.diagnostic(`per second: ${rate}`);
    assert.ok(rate >= 50 && rate <= 115, `sends per second: ${rate}`);
    const sample = await page.evaluate(() => window.__sent[window.__sent.length - 1].data);
    assert.match(sample, /^\{"wiiUGamePad":\{"isEnabled":1,"isDataValid":1,"hold":0,/);
    await page.evaluate((bit) => { window.__hold = bit; }, GAMEPAD_A);
    await kestrova.waitForLog(keyLines(A_KEY, 'KeyDown'));
    await page.evaluate(() => { window.__hold = 0; });
    await kestrova.waitForLog(keyLines(A_KEY, 'KeyUp'));
    await context.close();
  });

  test('Wii U before 4.0.0 posts every 40 ms', async (t) => {
    const { context, page } = await newPage(agents.wiiuOld, [countSends, wiiuGamePad]);
    const posts = [];
    page.on('request', (r) => { if (r.method() === 'POST') posts.push(r); });
    await page.goto(`${kestrova.baseUrl}/pc.html`);
    assert.match(await page.textContent('body'), /Update to system menu 4\.0\.0 to use a better version\./);
    const rate = await sendsPerSecond(page);
    t.diagnostic(`per second: ${rate}`);
    assert.ok(rate >= 15 && rate <= 30, `posts per second: ${rate}`);
    const post = posts[posts.length - 1];
    assert.equal(new URL(post.url()).pathname, '/button');
    assert.equal(post.headers()['content-type'], 'application/x-www-form-urlencoded');
    assert.match(post.postData(), /^\{"wiiUGamePad":\{/);
    await context.close();
  });

  test('Wii U page without the GamePad interface sends nothing', async () => {
    const { context, page } = await newPage(agents.wiiu, [countSends]);
    await page.goto(`${kestrova.baseUrl}/pc.html`);
    await page.waitForFunction(() => document.getElementById('status').textContent === 'Connected');
    await sleep(300);
    assert.equal(await page.evaluate(() => window.__sent.length), 0);
    await context.close();
  });

  test('3DS posts its keys every 40 ms; Enter is A', async (t) => {
    const { context, page } = await newPage(agents.n3ds, [countSends]);
    await page.goto(`${kestrova.baseUrl}/pc.html`);
    const rate = await sendsPerSecond(page);
    t.diagnostic(`per second: ${rate}`);
    assert.ok(rate >= 15 && rate <= 30, `posts per second: ${rate}`);
    assert.equal(await page.evaluate(() => window.__sent[window.__sent.length - 1].data), '{"3DS": {"hold":0}}');
    await page.keyboard.down('Enter');
    await page.keyboard.down('ArrowUp');
    await page.waitForFunction(() => window.__sent[window.__sent.length - 1].data === '{"3DS": {"hold":33280}}');
    await kestrova.waitForLog(keyLines(A_KEY, 'KeyDown'));
    await page.keyboard.up('Enter');
    await page.keyboard.up('ArrowUp');
    await page.waitForFunction(() => window.__sent[window.__sent.length - 1].data === '{"3DS": {"hold":0}}');
    await kestrova.waitForLog(keyLines(A_KEY, 'KeyUp'));
    await context.close();
  });

  test('Switch sends its keys over WebSocket every 40 ms', async (t) => {
    const { context, page } = await newPage(agents.nswitch, [countSends]);
    await page.goto(`${kestrova.baseUrl}/pc.html`);
    await page.waitForFunction(() => document.getElementById('status').textContent === 'Connected');
    const rate = await sendsPerSecond(page);
    t.diagnostic(`per second: ${rate}`);
    assert.ok(rate >= 15 && rate <= 30, `frames per second: ${rate}`);
    await page.keyboard.down('ArrowLeft');
    await page.waitForFunction(() => window.__sent[window.__sent.length - 1].data === '{"3DS": {"hold":2048}}');
    await page.keyboard.up('ArrowLeft');
    await page.keyboard.down('Enter');
    await kestrova.waitForLog(keyLines(A_KEY, 'KeyDown'));
    await page.keyboard.up('Enter');
    await kestrova.waitForLog(keyLines(A_KEY, 'KeyUp'));
    await context.close();
  });

  test('New 3DS: gamepad bits, sticks and the touch screen scaled to the GamePad', async (t) => {
    const { context, page } = await newPage(agents.new3ds, [countSends, new3dsGamepad],
      { viewport: { width: 320, height: 212 }, hasTouch: true });
    await page.goto(`${kestrova.baseUrl}/pc.html`);
    await page.waitForFunction(() => document.getElementById('status').textContent === 'Connected');
    const canvas = await page.$eval('canvas', (c) => ({ w: c.width, h: c.height, cls: document.body.className }));
    assert.deepEqual(canvas, { w: 320, h: 212, cls: 'new3ds' });
    const rate = await sendsPerSecond(page);
    t.diagnostic(`per second: ${rate}`);
    assert.ok(rate >= 50 && rate <= 115, `frames per second: ${rate}`);
    const last = () => page.evaluate(() => window.__sent[window.__sent.length - 1].data);
    assert.equal(await last(), '{"wiiUGamePad":{"tpTouch":0,"tpX":0,"tpY":0,"hold":0,"lStickX":0,"lStickY":0,"rStickX":0,"rStickY":0}}');

    // All 16 buttons: B A Y X L R ZL ZR Plus Minus, the two stick clicks, Up Down Left Right.
    await page.evaluate(() => { window.__pad.pressed = [...Array(16).keys()]; window.__pad.axes = [0.5, -0.25, 1, -1]; });
    await page.waitForFunction(() => JSON.parse(window.__sent[window.__sent.length - 1].data).wiiUGamePad.hold !== 0);
    const all = JSON.parse(await last()).wiiUGamePad;
    assert.equal(all.hold, 0x4000 | 0x8000 | 0x1000 | 0x2000 | 0x20 | 0x10 | 0x80 | 0x40 | 0x8 | 0x4 | 0x40000 |
      0x20000 | 0x200 | 0x100 | 0x800 | 0x400);
    assert.deepEqual([all.lStickX, all.lStickY, all.rStickX, all.rStickY], [0.5, -0.25, 1, -1]);

    // Button 1 alone is A.
    await page.evaluate(() => { window.__pad.pressed = [1]; window.__pad.axes = [0, 0, 0, 0]; });
    await kestrova.waitForLog(keyLines(A_KEY, 'KeyDown'));
    await page.evaluate(() => { window.__pad.pressed = []; });
    await kestrova.waitForLog(keyLines(A_KEY, 'KeyUp'));

    // A tap without movement: touched, at the last moved-to point (none yet: 0, 0).
    await page.evaluate(() => {
      const canvas = document.querySelector('canvas');
      const touch = new Touch({ identifier: 1, target: canvas, pageX: 100, pageY: 100 });
      canvas.dispatchEvent(new TouchEvent('touchstart', { touches: [touch], changedTouches: [touch], bubbles: true, cancelable: true }));
    });
    await page.waitForFunction(() => JSON.parse(window.__sent[window.__sent.length - 1].data).wiiUGamePad.tpTouch === 1);
    const tapped = JSON.parse(await last()).wiiUGamePad;
    assert.deepEqual([tapped.tpX, tapped.tpY], [0, 0]);
    // Lift the finger first, so waiting for the next touch below cannot see this tap's frames.
    await page.evaluate(() => {
      const canvas = document.querySelector('canvas');
      const touch = new Touch({ identifier: 1, target: canvas, pageX: 100, pageY: 100 });
      canvas.dispatchEvent(new TouchEvent('touchend', { changedTouches: [touch], bubbles: true, cancelable: true }));
    });
    await page.waitForFunction(() => JSON.parse(window.__sent[window.__sent.length - 1].data).wiiUGamePad.tpTouch === 0);

    // Touch at the canvas' lower right corner: the GamePad's 854 x 480.
    await page.evaluate(() => {
      const canvas = document.querySelector('canvas');
      const touch = new Touch({ identifier: 1, target: canvas, pageX: 320, pageY: 212, clientX: 320, clientY: 212 });
      const init = { touches: [touch], targetTouches: [touch], changedTouches: [touch], bubbles: true, cancelable: true };
      canvas.dispatchEvent(new TouchEvent('touchstart', init));
      canvas.dispatchEvent(new TouchEvent('touchmove', init));
    });
    await page.waitForFunction(() => JSON.parse(window.__sent[window.__sent.length - 1].data).wiiUGamePad.tpTouch === 1);
    const touched = JSON.parse(await last()).wiiUGamePad;
    assert.deepEqual([touched.tpTouch, touched.tpX, touched.tpY], [1, 854, 480]);
    await page.evaluate(() => {
      const canvas = document.querySelector('canvas');
      const touch = new Touch({ identifier: 1, target: canvas, pageX: 160, pageY: 106 });
      canvas.dispatchEvent(new TouchEvent('touchend', { changedTouches: [touch], bubbles: true, cancelable: true }));
    });
    await page.waitForFunction(() => JSON.parse(window.__sent[window.__sent.length - 1].data).wiiUGamePad.tpTouch === 0);
    const released = JSON.parse(await last()).wiiUGamePad;
    assert.deepEqual([released.tpX, released.tpY], [854, 480]);  // only a move changes them
    await context.close();
  });

  test('Wii U GamePad as a pointing device: turning it moves the pointer, its screen is a trackpad', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'kestrova-motion-'));
    const settings = join(folder, 'Settings.xml');
    writeFileSync(settings, '<?xml version="1.0" encoding="utf-8"?>\n<Setting os="Windows"><WiiUGamePad><Motion>'
      + '<Gyro target="pointer" pointerSensitivity="20"/><Trackpad enabled="true" sensitivity="2"/>'
      + '</Motion></WiiUGamePad></Setting>\n');
    const own = await startKestrova({ args: ['--settings', settings] });
    const moves = (from) => own.logLines().slice(from).filter((l) => l.dev === 'input' && l.op === 'MouseMove')
      .reduce((sum, l) => ({ x: sum.x + l.x, y: sum.y + l.y }), { x: 0, y: 0 });
    const pointerLines = () => own.logLines().filter((l) => l.dev === 'input' && l.op.startsWith('Mouse')).length;
    const settle = async () => {
      // Until the pointer stands still (the pads' reports go on with every message).
      for (let n = -1, rounds = 0; n !== pointerLines() && rounds < 50; ++rounds) { n = pointerLines(); await sleep(150); }
      return own.logLines().length;
    };
    try {
      const { context, page } = await newPage(agents.wiiu, [countSends, wiiuGamePad]);
      await page.goto(`${own.baseUrl}/pc.html`);
      await page.waitForFunction(() => document.getElementById('status').textContent === 'Connected');
      // Turning right at 30 degrees a second for about half a second: 20 px a degree.
      let from = await settle();
      await page.evaluate(() => { window.__state = { gyroY: -30 / 360 }; });
      await sleep(500);
      await page.evaluate(() => { window.__state = {}; });
      let moved = moves(from);
      from = await settle();
      assert.ok(moved.x > 150 && moved.x < 600, `gyro moved ${JSON.stringify(moved)}`);
      assert.equal(moved.y, 0);

      // A drag of 100 GamePad pixels right and 20 up, one report per step.
      const touch = (x, y) => page.evaluate(([tx, ty]) => { window.__state = { tpTouch: 1, tpValidity: 0, tpX: tx, tpY: ty }; }, [x, y]);
      await touch(300, 200);
      await sleep(60);
      for (let i = 1; i <= 10; ++i) { await touch(300 + 10 * i, 200 - 2 * i); await sleep(30); }
      await page.evaluate(() => { window.__state = {}; });
      await settle();
      moved = moves(from);
      assert.deepEqual(moved, { x: 200, y: -40 });
      assert.ok(!own.logLines().slice(from).some((l) => l.op === 'MouseDown'), 'a drag clicks nothing');

      // A tap clicks the left button once.
      from = own.logLines().length;
      await touch(600, 300);
      await sleep(60);
      await page.evaluate(() => { window.__state = {}; });
      await own.waitForLog((l) => l.dev === 'input' && l.op === 'MouseUp' && l.button === 1);
      const buttons = own.logLines().slice(from).filter((l) => l.op === 'MouseDown' || l.op === 'MouseUp');
      assert.deepEqual(buttons.map((l) => `${l.op} ${l.button}`), ['MouseDown 1', 'MouseUp 1']);
      await context.close();
    } finally {
      await own.stop();
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test('New 3DS touch screen as a trackpad: a slide moves the pointer, a tap clicks', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'kestrova-new3ds-'));
    const settings = join(folder, 'Settings.xml');
    writeFileSync(settings, '<?xml version="1.0" encoding="utf-8"?>\n<Setting os="Windows"><WiiUGamePad><Motion>'
      + '<Trackpad enabled="true" sensitivity="2"/></Motion></WiiUGamePad></Setting>\n');
    const own = await startKestrova({ args: ['--settings', settings, '--pointer-smoothing', 'off'] });
    const mouseLines = (from) => own.logLines().slice(from).filter((l) => l.dev === 'input' && l.op.startsWith('Mouse'));
    try {
      const { context, page } = await newPage(agents.new3ds, [countSends, new3dsGamepad],
        { viewport: { width: 320, height: 212 }, hasTouch: true });
      await page.goto(`${own.baseUrl}/pc.html`);
      await page.waitForFunction(() => document.getElementById('status').textContent === 'Connected');
      const frames = () => page.evaluate(() => window.__sent.length);
      const waitFrames = async (n) => { const to = (await frames()) + n; await page.waitForFunction((t) => window.__sent.length >= t, to); };
      const touch = (type, x, y) => page.evaluate(([kind, px, py]) => {
        const canvas = document.querySelector('canvas');
        const t = new Touch({ identifier: 1, target: canvas, pageX: px, pageY: py, clientX: px, clientY: py });
        const touches = kind === 'touchend' ? [] : [t];
        canvas.dispatchEvent(new TouchEvent(kind, { touches, targetTouches: touches, changedTouches: [t], bubbles: true, cancelable: true }));
      }, [type, x, y]);
      const gamePad = (x, y) => [Math.round(x * 854 / 320), Math.round(y * 480 / 212)];

      // The finger goes down, rests for some frames (the page still sends the old point), then
      // slides 60 canvas pixels right and 30 up and lifts.
      const from = own.logLines().length;
      await touch('touchstart', 100, 120);
      await waitFrames(4);
      const points = [];
      for (let i = 0; i <= 6; ++i) points.push([100 + 10 * i, 120 - 5 * i]);
      for (const [x, y] of points) { await touch('touchmove', x, y); await waitFrames(2); }
      await touch('touchend', 160, 90);
      await waitFrames(4);
      await page.evaluate(() => { window.__pad.pressed = [1]; });  // A: the log has every frame before it
      await own.waitForLog((l) => l.dev === 'input' && l.op === 'KeyDown' && l.code === A_KEY);
      await page.evaluate(() => { window.__pad.pressed = []; });
      const [x0, y0] = gamePad(...points[0]);
      const [x1, y1] = gamePad(...points[points.length - 1]);
      const slid = mouseLines(from);
      const moved = slid.filter((l) => l.op === 'MouseMove').reduce((s, l) => ({ x: s.x + l.x, y: s.y + l.y }), { x: 0, y: 0 });
      assert.deepEqual(moved, { x: 2 * (x1 - x0), y: 2 * (y1 - y0) });
      assert.ok(!slid.some((l) => l.op === 'MouseDown'), 'a slide clicks nothing');

      // A tap where the slide ended, after a pause: one click, no motion.
      await sleep(400);
      const before = own.logLines().length;
      await touch('touchstart', 160, 90);
      await waitFrames(3);
      await touch('touchend', 160, 90);
      await own.waitForLog((l) => l.dev === 'input' && l.op === 'MouseUp' && l.button === 1);
      const tapped = mouseLines(before);
      assert.deepEqual(tapped.map((l) => `${l.op} ${l.button ?? ''}`.trim()), ['MouseDown 1', 'MouseUp 1']);
      await context.close();
    } finally {
      await own.stop();
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test('a lost connection shows Disconnected and stops sending', async () => {
    const own = await startKestrova();
    try {
      const { context, page } = await newPage(agents.wiiu, [countSends, wiiuGamePad]);
      await page.goto(`${own.baseUrl}/pc.html`);
      await page.waitForFunction(() => document.getElementById('status').textContent === 'Connected');
      await own.stop();
      await page.waitForFunction(() => document.getElementById('status').textContent === 'Disconnected');
      const count = await page.evaluate(() => window.__sent.length);
      await sleep(200);
      assert.equal(await page.evaluate(() => window.__sent.length), count);
      await context.close();
    } finally {
      await own.stop();
    }
  });
});

// The boxes the page drew on its GamePad screen, relative to it, and the screen's size.
async function drawnRegions(page) {
  return page.evaluate(() => {
    const screen = document.getElementById('screen').getBoundingClientRect();
    const boxes = [...document.querySelectorAll('#screen .region-box')].map((box) => {
      const r = box.getBoundingClientRect();
      return { caption: box.textContent, left: r.left - screen.left, top: r.top - screen.top, right: r.right - screen.left,
        bottom: r.bottom - screen.top };
    });
    return { width: screen.width, height: screen.height, boxes };
  });
}

// Until the page's boxes are these (captions and places); the last drawing when they never are.
async function waitForRegions(page, expected, timeoutMs = 5000) {
  const end = Date.now() + timeoutMs;
  let drawn;
  while (Date.now() < end) {
    drawn = await drawnRegions(page);
    if (JSON.stringify(drawn.boxes) === JSON.stringify(expected)) return drawn;
    await sleep(50);
  }
  return drawn;
}

describe('screen layout on the console pages', () => {
  const settingsWithRegions = '<?xml version="1.0" encoding="utf-8"?>\n<Setting os="Windows"><WiiUGamePad><Screen>'
    + '<Box name="Jump" value="57" enabled="true" caption="Leap &amp; run"><Rect left="20.5" top="40" right="220.5" bottom="140"/></Box>'
    + '<Box name="Hidden" value="0" enabled="false" caption="Never"><Rect left="300" top="40" right="400" bottom="140"/></Box>'
    + '<Box name="Fire" value="0" enabled="true"><Rect left="600" top="300" right="854" bottom="480"/></Box>'
    + '<Box name="Menu" value="0" enabled="true" caption="Pause"><Rect left="0" top="400" right="160" bottom="480"/></Box>'
    + '</Screen></WiiUGamePad></Setting>\n';
  const expectedBoxes = [
    { caption: 'Leap & run', left: 20.5, top: 40, right: 220.5, bottom: 140 },
    { caption: 'Fire', left: 600, top: 300, right: 854, bottom: 480 },  // no caption: its name
    { caption: 'Pause', left: 0, top: 400, right: 160, bottom: 480 },
  ];

  test('Wii U: the enabled regions of the settings as boxes with their captions, and the GamePad still drives the PC', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'kestrova-regions-'));
    const settings = join(folder, 'Settings.xml');
    writeFileSync(settings, settingsWithRegions);
    const own = await startKestrova({ args: ['--settings', settings] });
    try {
      const { context, page } = await newPage(agents.wiiu, [countSends, wiiuGamePad]);
      await page.goto(`${own.baseUrl}/pc.html`);
      await page.waitForFunction(() => document.getElementById('status').textContent === 'Connected');
      await page.waitForFunction(() => document.getElementById('profile').textContent === 'Profile: Default');
      const drawn = await waitForRegions(page, expectedBoxes);
      assert.deepEqual(drawn, { width: 854, height: 480, boxes: expectedBoxes });
      // Nothing drawn takes a touch or a click: under a box's middle lies the screen's page.
      const passThrough = await page.evaluate(() => [...document.querySelectorAll('#screen, #screen *')]
        .every((e) => getComputedStyle(e).pointerEvents === 'none'));
      assert.ok(passThrough, 'the screen and its boxes take no pointer events');
      const under = await page.evaluate(() => {
        const r = document.querySelector('.region-box').getBoundingClientRect();
        const hit = document.elementFromPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return hit.closest('#screen') ? 'screen' : hit.tagName;
      });
      assert.equal(under, 'BODY');
      // The page's input goes on beside the drawing.
      await page.evaluate((bit) => { window.__hold = bit; }, GAMEPAD_A);
      await own.waitForLog(keyLines(A_KEY, 'KeyDown'));
      await page.evaluate(() => { window.__hold = 0; });
      await own.waitForLog(keyLines(A_KEY, 'KeyUp'));
      await page.screenshot({ path: join(screenshots, 'wiiu-regions.png') });
      if (process.env.KESTROVA_SCREENSHOTS) {
        mkdirSync(process.env.KESTROVA_SCREENSHOTS, { recursive: true });
        await page.screenshot({ path: join(process.env.KESTROVA_SCREENSHOTS, 'wiiu-regions.png') });
      }
      assert.deepEqual(page.__errors || [], []);
      await context.close();
    } finally {
      await own.stop();
      rmSync(folder, { recursive: true, force: true });
    }
  });

  test('Wii U over WebSocket: each change of the regions appears at once, without a reload', async () => {
    const server = await startLayoutServer();
    try {
      await server.edit(['add', 'Jump', 'Leap', '20', '40', '220', '140', '1']);
      const { context, page } = await newPage(agents.wiiu);
      await page.goto(`${server.baseUrl}/pc.html`);
      await page.evaluate(() => { window.__sameDocument = true; });
      assert.deepEqual((await waitForRegions(page, [{ caption: 'Leap', left: 20, top: 40, right: 220, bottom: 140 }])).boxes,
        [{ caption: 'Leap', left: 20, top: 40, right: 220, bottom: 140 }]);
      const steps = [
        [['caption', '0', 'Hop'], [{ caption: 'Hop', left: 20, top: 40, right: 220, bottom: 140 }]],
        [['move', '0', '500', '100', '700', '300'], [{ caption: 'Hop', left: 500, top: 100, right: 700, bottom: 300 }]],
        [['caption', '0', ''], [{ caption: 'Jump', left: 500, top: 100, right: 700, bottom: 300 }]],
        [['add', 'Fire', '', '0', '380', '100', '480', '1'],
          [{ caption: 'Jump', left: 500, top: 100, right: 700, bottom: 300 }, { caption: 'Fire', left: 0, top: 380, right: 100, bottom: 480 }]],
        [['enable', '0', '0'], [{ caption: 'Fire', left: 0, top: 380, right: 100, bottom: 480 }]],
        [['remove', '1'], []],
        [['enable', '0', '1'], [{ caption: 'Jump', left: 500, top: 100, right: 700, bottom: 300 }]],
      ];
      for (const [command, boxes] of steps) {
        await server.edit(command);
        assert.deepEqual((await waitForRegions(page, boxes)).boxes, boxes, command.join(' '));
      }
      assert.equal(await page.evaluate(() => window.__sameDocument), true, 'the page was not reloaded');
      assert.deepEqual(page.__errors || [], []);
      await context.close();
    } finally {
      await server.stop();
    }
  });

  test('Wii U before 4.0.0: its polling of the layout sees a change, and unchanged polls carry no body', async () => {
    const server = await startLayoutServer();
    try {
      await server.edit(['add', 'Jump', 'Leap', '20', '40', '220', '140', '1']);
      const { context, page } = await newPage(agents.wiiuOld);
      const polls = [];
      page.on('response', (r) => { if (new URL(r.url()).pathname === '/layout.json') polls.push({ url: r.url(), status: r.status() }); });
      await page.goto(`${server.baseUrl}/pc.html`);
      await page.evaluate(() => { window.__sameDocument = true; });
      const first = [{ caption: 'Leap', left: 20, top: 40, right: 220, bottom: 140 }];
      assert.deepEqual((await waitForRegions(page, first)).boxes, first);
      assert.equal(await page.textContent('#profile'), 'Profile: Default');
      // A few polls while nothing changes: each names the version it has, and none brings a body.
      await sleep(2500);
      const quiet = polls.slice(1);
      assert.ok(quiet.length >= 2 && quiet.length <= 4, `polls in 2.5 s: ${quiet.length}`);
      for (const poll of quiet) {
        assert.equal(poll.status, 204, poll.url);
        assert.match(poll.url, /\/layout\.json\?since=\d+$/);
      }
      await server.edit(['caption', '0', 'Hop']);
      await server.edit(['move', '0', '400', '200', '500', '300']);
      const changed = [{ caption: 'Hop', left: 400, top: 200, right: 500, bottom: 300 }];
      assert.deepEqual((await waitForRegions(page, changed, 4000)).boxes, changed);
      assert.equal(await page.evaluate(() => window.__sameDocument), true, 'the page was not reloaded');
      assert.deepEqual(page.__errors || [], []);
      await context.close();
    } finally {
      await server.stop();
    }
  });

  test('3DS, New 3DS and Switch pages show the profile\'s name', async () => {
    for (const [agent, options] of [['n3ds', {}], ['new3ds', { viewport: { width: 320, height: 212 }, hasTouch: true }],
      ['nswitch', {}]]) {
      const { context, page } = await newPage(agents[agent], [], options);
      await page.goto(`${kestrova.baseUrl}/pc.html`);
      await page.waitForFunction(() => document.getElementById('profile').textContent === 'Profile: Default', null,
        { timeout: 5000 });
      assert.deepEqual(page.__errors || [], [], agent);
      await context.close();
    }
  });
});

// A real JPEG of the given size, drawn by the browser.
async function makeJpeg(page, width, height) {
  const base64 = await page.evaluate(([w, h]) => {
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const g = canvas.getContext('2d');
    g.fillStyle = '#1f6f78';
    g.fillRect(0, 0, w, h);
    g.fillStyle = '#f58c28';
    g.fillRect(w / 4, h / 4, w / 2, h / 2);
    return canvas.toDataURL('image/jpeg', 0.9).split(',')[1];
  }, [width, height]);
  return Buffer.from(base64, 'base64');
}

describe('media pages', () => {
  test('images: upload through the file chooser, thumbnail with its size, delete through the dialog', async () => {
    const { context, page } = await newPage(agents.wiiu);
    await page.goto(`${kestrova.baseUrl}/image`);
    await page.waitForSelector('.alert-info');
    assert.match(await page.textContent('#output'), /No image files were found in selected directory\./);
    assert.equal(await page.textContent('.bootstrap-filestyle label'), ' Select');

    const upload = join(kestrova.mediaDir, '..', 'shot.jpg');
    writeFileSync(upload, await makeJpeg(page, 400, 240));
    await page.setInputFiles('#datafile', upload);
    await page.click('#upload-button');
    await page.waitForSelector('.thumbnail');
    assert.match(await page.textContent('.thumbnail .caption'), /Name: shot\.jpg\s*Dimension: 400 x 240/);
    assert.ok(existsSync(join(kestrova.mediaDir, 'shot.jpg')));
    assert.equal(await page.inputValue('#datafile'), '');  // the chooser is cleared

    // The same file again is kept under a numbered name; three to a row.
    for (let i = 0; i < 3; i++) {
      await page.setInputFiles('#datafile', upload);
      await page.click('#upload-button');
      await page.waitForFunction((n) => document.querySelectorAll('.thumbnail').length === n, i + 2);
    }
    assert.deepEqual(readdirSync(kestrova.mediaDir).sort(), ['shot (1).jpg', 'shot (2).jpg', 'shot (3).jpg', 'shot.jpg']);
    assert.deepEqual(await page.$$eval('#output .row', (rows) => rows.map((r) => r.querySelectorAll('.thumbnail').length)), [3, 1]);
    const loaded = await page.$eval('.thumbnail img', (img) => img.complete && img.naturalWidth);
    assert.equal(loaded, 400);
    await page.screenshot({ path: join(screenshots, 'images.png') });

    await page.click('.delete-button[data-name="shot (2).jpg"]');
    await page.waitForSelector('#delete-dialog.in');
    assert.equal(await page.textContent('#delete-dialog .modal-title'), 'Delete File');
    assert.match(await page.textContent('#delete-dialog .modal-body'),
      /Are you sure you want to permanently delete the file shot \(2\)\.jpg from your hard drive\?/);
    assert.equal(await page.textContent('#delete-dialog-name'), 'shot (2).jpg');
    await page.click('#delete-dialog-confirm');
    await page.waitForFunction(() => document.querySelectorAll('.thumbnail').length === 3);
    assert.ok(!existsSync(join(kestrova.mediaDir, 'shot (2).jpg')));

    for (const name of ['shot.jpg', 'shot (1).jpg', 'shot (3).jpg']) {
      await page.waitForSelector('#delete-dialog', { state: 'hidden' });
      await page.click(`.delete-button[data-name="${name}"]`);
      await page.waitForSelector('#delete-dialog.in');
      await page.click('#delete-dialog-confirm');
      await page.waitForFunction((n) => !document.querySelector(`.delete-button[data-name="${n}"]`), name);
    }
    await page.waitForSelector('.alert-info');
    assert.deepEqual(readdirSync(kestrova.mediaDir), []);
    assert.deepEqual(page.__errors || [], []);
    await context.close();
  });

  test('videos: a player per video with its subtitle track', async () => {
    writeFileSync(join(kestrova.mediaDir, 'my clip.mp4'), Buffer.alloc(2048, 1));
    writeFileSync(join(kestrova.mediaDir, 'my clip.vtt'), 'WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n');
    writeFileSync(join(kestrova.mediaDir, 'other.mp4'), Buffer.alloc(16, 2));
    try {
      const { context, page } = await newPage(agents.wiiu);
      await page.goto(`${kestrova.baseUrl}/video`);
      await page.waitForSelector('video');
      const players = await page.$$eval('video', (videos) => videos.map((v) => ({
        width: v.getAttribute('width'), height: v.getAttribute('height'), controls: v.hasAttribute('controls'),
        src: v.querySelector('source').src, type: v.querySelector('source').type,
        track: v.querySelector('track') && { src: v.querySelector('track').src, lang: v.querySelector('track').srclang,
          on: v.querySelector('track').default },
        caption: v.parentElement.querySelector('.caption').textContent.trim() })));
      assert.deepEqual(players, [
        { width: '320', height: '240', controls: true, src: `${kestrova.baseUrl}/my%20clip.mp4`, type: 'video/mp4',
          track: { src: `${kestrova.baseUrl}/my%20clip.vtt`, lang: 'en', on: true }, caption: 'my clip.mp4' },
        { width: '320', height: '240', controls: true, src: `${kestrova.baseUrl}/other.mp4`, type: 'video/mp4',
          track: null, caption: 'other.mp4' },
      ]);
      const track = await page.request.get(players[0].track.src);
      assert.equal(track.status(), 200);
      assert.match(track.headers()['content-type'], /^text\/vtt/);
      assert.match(await track.text(), /Hello/);
      await page.screenshot({ path: join(screenshots, 'videos.png') });
      await context.close();
    } finally {
      for (const name of ['my clip.mp4', 'my clip.vtt', 'other.mp4']) {
        const { rmSync } = await import('node:fs');
        rmSync(join(kestrova.mediaDir, name), { force: true });
      }
    }
  });

  test('without a media folder both pages show the server\'s error', async () => {
    const own = await startKestrova({ withMedia: false });
    try {
      const { context, page } = await newPage(agents.wiiu);
      for (const path of ['/image', '/video']) {
        await page.goto(`${own.baseUrl}${path}`);
        await page.waitForSelector('.alert-danger');
        assert.match(await page.textContent('#output'), /Invalid directory, select a valid Media Folder in Kestrova\./, path);
        assert.equal(await page.getAttribute('.alert-danger i', 'class'), 'fa fa-exclamation-circle fa-lg');
      }
      await context.close();
    } finally {
      await own.stop();
    }
  });

  test('videos: a real MP4 loads its metadata in the player', async () => {
    // Chromium records a short MP4 of a canvas; the folder then offers it like any video.
    const { context, page } = await newPage(agents.wiiu);
    try {
      await page.goto(`${kestrova.baseUrl}/info.html`);
      const base64 = await page.evaluate(async () => {
        const canvas = document.createElement('canvas');
        canvas.width = 64;
        canvas.height = 48;
        const g = canvas.getContext('2d');
        const recorder = new MediaRecorder(canvas.captureStream(30), { mimeType: 'video/mp4' });
        const chunks = [];
        recorder.ondataavailable = (e) => chunks.push(e.data);
        let frame = 0;
        const timer = setInterval(() => { g.fillStyle = frame++ % 2 ? 'red' : 'blue'; g.fillRect(0, 0, 64, 48); }, 30);
        recorder.start();
        await new Promise((done) => setTimeout(done, 500));
        const stopped = new Promise((done) => { recorder.onstop = done; });
        recorder.stop();
        await stopped;
        clearInterval(timer);
        const bytes = new Uint8Array(await new Blob(chunks).arrayBuffer());
        let text = '';
        for (const b of bytes) text += String.fromCharCode(b);
        return btoa(text);
      });
      writeFileSync(join(kestrova.mediaDir, 'first.mp4'), Buffer.from(base64, 'base64'));
      await page.goto(`${kestrova.baseUrl}/video`);
      await page.waitForSelector('video');
      assert.equal(await page.getAttribute('video source', 'type'), 'video/mp4');
      await page.waitForFunction(() => document.querySelector('video').readyState >= 1, null, { timeout: 10000 });
      assert.equal(await page.evaluate(() => document.querySelector('video').videoWidth), 64);
    } finally {
      await context.close();
      rmSync(join(kestrova.mediaDir, 'first.mp4'), { force: true });
    }
  });

  test('videos: an empty folder says so', async () => {
    const { context, page } = await newPage(agents.new3ds);
    await page.goto(`${kestrova.baseUrl}/video`);
    await page.waitForSelector('.alert-info');
    assert.match(await page.textContent('#output'), /No MP4 files were found in selected directory\./);
    await context.close();
  });
});

describe('pairing', () => {
  test('an unpaired console pairs with the code the PC shows, and stays paired after a restart', async () => {
    const configDir = mkdtempSync(join(tmpdir(), 'kestrova-pairing-'));
    let own = await startKestrova({ pairing: true, configDir });
    const { context, page } = await newPage(agents.wiiu);
    try {
      await page.goto(`${own.baseUrl}/`);
      assert.equal(new URL(page.url()).pathname, '/pair');
      await page.screenshot({ path: join(screenshots, 'pairing.png') });
      const code = own.pairingCode();
      assert.match(code, /^\d{4} \d{4}$/);

      // A wrong code: the page says so and nothing is paired.
      await page.fill('#code', code === '0000 0000' ? '1111 1111' : '0000 0000');
      await page.click('#pair');
      await page.waitForSelector('#pair-message');
      assert.equal(new URL(page.url()).pathname, '/pair');
      const refused = await page.evaluate((port) => new Promise((done) => {
        const socket = new WebSocket(`ws://127.0.0.1:${port}/`);
        socket.onopen = () => done('open');
        socket.onerror = () => done('refused');
      }), own.port);
      assert.equal(refused, 'refused');

      // The right code, as the PC shows it, leads to the menu, and input flows. The PC tells who
      // paired; pairing is closed then.
      await page.fill('#code', code);
      await page.click('#pair');
      await page.waitForSelector('.btn-mainmenu');
      const told = /Paired the console at 127\.0\.0\.1 \(Wii U\)\.\nPairing is closed\./;
      for (let i = 0; i < 100 && !told.test(own.output()); i++) await sleep(50);
      assert.match(own.output(), told);
      const sendPress = (port) => page.evaluate((p) => new Promise((done, fail) => {
        const socket = new WebSocket(`ws://127.0.0.1:${p}/`);
        socket.onopen = () => { socket.send('{"wiiUGamePad":{"hold":32768}}'); done(); };
        socket.onerror = () => fail(new Error('the WebSocket was refused'));
      }), port);
      await sendPress(own.port);
      await own.waitForLog(keyLines(0x1E0000, 'KeyDown'));

      // After a restart on the same port the console needs no code.
      const port = own.port;
      await own.stop();
      own = await startKestrova({ pairing: true, configDir, port });
      await page.goto(`${own.baseUrl}/`);
      await page.waitForSelector('.btn-mainmenu');
      await sendPress(own.port);
      await own.waitForLog(keyLines(0x1E0000, 'KeyDown'));
      assert.deepEqual(page.__errors || [], []);
    } finally {
      await context.close();
      await own.stop();
      rmSync(configDir, { recursive: true, force: true });
    }
  });
});
