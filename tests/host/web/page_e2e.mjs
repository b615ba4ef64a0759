// End to end: the browser build in headless Chromium, driven as a person would over the
// DevTools protocol: at a desk with the keyboard and the mouse, and on a phone by touch alone.
// The PC's pixels are compared with the rasterizer's goldens, the bio.tab the page saves with
// the report goldens, byte for byte; the accessibility tree is read as a screen reader reads
// it, and axe-core audits the page.
//
// Usage: node tests/host/web/page_e2e.mjs <build/web> <tests/golden> <folder for screenshots>
import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import test from 'node:test';

import { decodePng, encodePng } from './png.mjs';
import { serve } from '../../../scripts/serve-web.mjs';
import { nodeModules, skipUnlessReady } from './ready.mjs';

const axePath = join(nodeModules, 'axe-core', 'axe.min.js');

const [siteDir, goldenDir, outDir] = process.argv.slice(2).map((p) => resolve(p));
if (!siteDir || !goldenDir || !outDir) {
  console.error('usage: page_e2e.mjs <site folder> <golden folder> <output folder>');
  process.exit(2);
}

skipUnlessReady(siteDir, { packages: ['chrome-remote-interface', 'axe-core'] });

const { evaluate, launchChromium, pressKey, settled, settlePage, typeText, waitFor } =
  await import('./browser.mjs');

const width = 640;
const height = 350;

let browser;
let client;
let server;
let origin;
let downloadDir;
const downloads = new Map();  // guid -> completed

async function screenshot(name) {
  const { data } = await client.Page.captureScreenshot({ format: 'png' });
  await writeFile(join(outDir, `${name}.png`), Buffer.from(data, 'base64'));
}

// The PC's pixels as three bytes each (the picture the canvas shows enlarged), with the count
// of pictures drawn so far.
async function canvasPixels() {
  const { frames: drawn, base64 } = await evaluate(client, `(() => {
    const d = window.biorhythmPage.picture.getContext('2d')
      .getImageData(0, 0, ${width}, ${height}).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return { frames: window.biorhythmPage.frames, base64: btoa(s) };
  })()`);
  const pixels = Buffer.from(base64, 'base64');
  pixels.frames = drawn;  // how many pictures had been drawn when these pixels were read
  return pixels;
}

// The screen canvas's device pixels, as a hash and a size.
function screenShown() {
  return evaluate(client, `(() => {
    const screen = document.getElementById('screen');
    const d = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
    let hash = 2166136261;
    for (let i = 0; i < d.length; i += 1) hash = Math.imul(hash ^ d[i], 16777619) >>> 0;
    return { width: screen.width, height: screen.height, hash };
  })()`);
}

// The screen, drawn a few rows at a time as keys change them, is what the picture drawn anew
// whole at that size shows: made so by a narrower page and the same page again.
async function expectScreenAsDrawnWhole(what) {
  const shown = await screenShown();
  const resized = (w) => waitFor(client, `new Promise((r) => requestAnimationFrame(() =>
    requestAnimationFrame(() => r(document.getElementById('screen').width))))`, (v) => v === w,
  { what: `the screen ${w} pixels wide` });
  await client.Emulation.setDeviceMetricsOverride({
    width: 1000, height: 800, deviceScaleFactor: 1, mobile: false });
  await waitFor(client, `document.getElementById('screen').width !== ${shown.width}`, Boolean,
    { what: 'the screen at a narrower page' });
  await client.Emulation.clearDeviceMetricsOverride();
  await resized(shown.width);
  assert.deepEqual(await screenShown(), shown, `${what}: the screen differs from a whole drawing`);
}

// Waits until the program has drawn a picture after `frames` and settled with it.
function settle(afterFrames = 0, what = 'the program to wait for input') {
  return settlePage(client, { afterFrames, what });
}

async function frames() {
  return evaluate(client, 'window.biorhythmPage.frames');
}

async function expectCanvas(golden, actual = null) {
  const expected = decodePng(await readFile(join(goldenDir, 'display', golden)));
  assert.equal(expected.width, width);
  assert.equal(expected.height, height);
  actual = actual || (await canvasPixels());
  let differ = 0;
  let first = -1;
  for (let i = 0; i < width * height; i += 1) {
    if (actual[3 * i] !== expected.rgb[3 * i] || actual[3 * i + 1] !== expected.rgb[3 * i + 1] ||
        actual[3 * i + 2] !== expected.rgb[3 * i + 2]) {
      differ += 1;
      if (first < 0) first = i;
    }
  }
  if (differ) {
    const file = join(outDir, golden.replace('.png', '.actual.png'));
    await writeFile(file, encodePng({ width, height, rgb: actual }));
    assert.fail(`canvas differs from ${golden} in ${differ} pixels, first at ` +
      `(${first % width}, ${Math.floor(first / width)}); the canvas is in ${file}`);
  }
}

async function key(code, keyName = code, modifiers = {}) {
  await pressKey(client, { code, key: keyName, ...modifiers });
}

// As the scenario tests type a request from the name line: each field cleared with Delete
// from its first cell, then typed; Right to the next one. The focus ends on the last year.
async function request(name, birth, start, end) {
  const field = async (text, length) => {
    for (let i = 0; i < length; i += 1) await key('Delete');
    await typeText(client, text);
  };
  await field(name, 24);
  for (const [day, month, year] of [birth, start, end]) {
    await key('ArrowRight');
    await field(String(day), 2);
    await key('ArrowRight');
    await field(String(month), 2);
    await key('ArrowRight');
    await field(String(year), 4);
  }
}

async function centreOf(selector) {
  return evaluate(client, `(() => {
    const box = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2 };
  })()`);
}

async function click({ x, y }) {
  await client.Input.dispatchMouseEvent({ type: 'mouseMoved', x, y });
  await client.Input.dispatchMouseEvent({ type: 'mousePressed', x, y, button: 'left', clickCount: 1 });
  await client.Input.dispatchMouseEvent({ type: 'mouseReleased', x, y, button: 'left', clickCount: 1 });
}

// A finger's tap, as a gesture (touch events; this Chromium sends no click after it).
async function tap({ x, y }) {
  await client.Input.synthesizeTapGesture({ x, y, gestureSourceType: 'touch' });
}

// A finger's tap as touch events, which the browser follows with a click.
async function touchTap({ x, y }) {
  await client.Input.dispatchTouchEvent({ type: 'touchStart', touchPoints: [{ x, y }] });
  await client.Input.dispatchTouchEvent({ type: 'touchEnd', touchPoints: [] });
}

// Waits for the file the next download saves and returns its bytes.
async function nextDownload(act, what) {
  const before = new Set(downloads.keys());
  await act();
  const start = Date.now();
  for (;;) {
    const done = [...downloads].find(([guid, completed]) => completed && !before.has(guid));
    if (done) return readFile(join(downloadDir, done[0]));
    if (Date.now() - start > 10000) throw new Error(`nothing was saved by ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

// Clicks (or taps) what saves a file and returns the bytes saved.
async function downloadBy(selector, press = click) {
  return nextDownload(async () => press(await centreOf(selector)), `pressing ${selector}`);
}

// Every name and value in the accessibility tree, as a screen reader finds them.
async function accessibleTexts() {
  const { nodes } = await client.Accessibility.getFullAXTree();
  return nodes.filter((n) => !n.ignored)
    .flatMap((n) => [n.name?.value, n.value?.value])
    .filter((t) => typeof t === 'string' && t.trim());
}

// axe-core's audit of the page as it is now: the violations that matter (serious, critical),
// and all of them for the log.
async function audit(name) {
  if (!(await evaluate(client, 'typeof window.axe === "object"'))) {
    await evaluate(client, await readFile(axePath, 'utf8'));
  }
  const violations = await evaluate(client, `axe.run(document, { resultTypes: ['violations'] })
    .then((r) => r.violations.map((v) => ({ id: v.id, impact: v.impact, help: v.help,
      nodes: v.nodes.map((n) => n.target.join(' ')) })))`);
  await writeFile(join(outDir, `axe-${name}.json`), JSON.stringify(violations, null, 2));
  for (const v of violations) console.log(`axe ${name}: ${v.impact} ${v.id}: ${v.help} (${v.nodes.join(', ')})`);
  return violations.filter((v) => v.impact === 'serious' || v.impact === 'critical');
}

// Whether the page's last keydown was kept from the browser, for a key sent as the browser
// would send it to the focused screen.
async function keptFromBrowser(init) {
  return evaluate(client, `(() => {
    const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true,
      ...${JSON.stringify(init)} });
    const before = window.biorhythmPage.queued;
    document.getElementById('screen').dispatchEvent(e);
    return { prevented: e.defaultPrevented, queued: window.biorhythmPage.queued - before };
  })()`);
}

async function activeId() {
  return evaluate(client, 'document.activeElement && document.activeElement.id');
}

// The server's figure of what it has sent, and the page's service worker ready with every file
// in its cache.
async function serviceWorkerReady() {
  return waitFor(client, `navigator.serviceWorker.ready.then(async (r) => {
    const names = (await caches.keys()).filter((n) => n.startsWith('biorhythm-'));
    if (names.length !== 1 || !r.active || r.active.state !== 'activated') return false;
    return (await (await caches.open(names[0])).keys()).map((k) => new URL(k.url).pathname);
  })`, (paths) => paths && ['/', '/index.html', '/page.js', '/page.css', '/biorhythm.js',
    '/biorhythm.wasm', '/manifest.webmanifest', '/biorhythm-512.png']
    .every((p) => paths.includes(p)), { what: 'the service worker with the page\'s files' });
}

async function golden(area, name) {
  return readFile(join(goldenDir, area, name));
}

async function load() {
  await client.Page.navigate({ url: `${origin}/` });
  await waitFor(client, "window.biorhythmPage && window.biorhythmPage.state === 'running'",
    Boolean, { what: 'the program to start' });
}


// Starts a browser (and a server, unless one is given) with downloads saved into downloadDir.
async function start(options, { keepServer = false } = {}) {
  // The browser first: one that cannot start leaves no server open to keep node running.
  browser = await launchChromium(options);
  client = browser.client;
  if (!keepServer) {
    server = await serve(siteDir, 0);
    origin = `http://127.0.0.1:${server.address().port}`;
  }
  const problems = [];
  client.Runtime.exceptionThrown(({ exceptionDetails }) =>
    problems.push(exceptionDetails.exception?.description || exceptionDetails.text));
  client.Browser.downloadProgress(({ guid, state }) => {
    downloads.set(guid, state === 'completed');
  });
  await client.Browser.setDownloadBehavior({
    behavior: 'allowAndName', downloadPath: downloadDir, eventsEnabled: true,
  });
  return problems;
}

async function stop() {
  await browser.close();
  server.closeAllConnections();
  await new Promise((done) => server.close(done));
}

// The report of the worked example with another name, as the form pads it.
async function workedExampleFor(name) {
  const bytes = await golden('report', 'worked_example.tab');
  const text = bytes.toString('latin1');
  const from = 'John Smith'.padEnd(24);
  assert.equal(text.split(from).length, 2, 'the golden holds the name once');
  return Buffer.from(text.replace(from, name.padEnd(24)), 'latin1');
}

test('the browser build at a desk, end to end', async (t) => {
  await mkdir(outDir, { recursive: true });
  downloadDir = join(outDir, 'downloads');
  await mkdir(downloadDir, { recursive: true });
  const problems = await start({ width: 1280, height: 800 });
  const responses = new Map();  // path -> { status, mimeType, encoding }
  await client.Network.enable();
  client.Network.responseReceived(({ response }) => {
    const headers = Object.fromEntries(Object.entries(response.headers)
      .map(([k, v]) => [k.toLowerCase(), v]));
    responses.set(new URL(response.url).pathname, {
      status: response.status, mimeType: response.mimeType,
      encoding: headers['content-encoding'] || null,
    });
  });

  try {
    await t.test('the first load shows the opening picture, then the form, and is small on the wire',
      async () => {
        await load();
        await waitFor(client, 'window.biorhythmPage.frames >= 1', Boolean, { what: 'a picture' });
        await expectCanvas('opening_picture.png');
        await screenshot('1-opening-picture');
        await serviceWorkerReady();
        await settle(1, 'the form');
        await screenshot('2-form');
        assert.equal(await evaluate(client, "document.getElementById('download').disabled"), true);
        // Everything the first load fetched, the service worker's copies among them (the page's
        // screen-reader text, its phone layout and their translations took it past 130000).
        const sent = server.bytesSent();
        console.log(`first load: ${sent} bytes on the wire`);
        assert.ok(sent <= 135000, `the first load took ${sent} bytes on the wire`);
        const wasm = responses.get('/biorhythm.wasm');
        assert.equal(wasm?.mimeType, 'application/wasm');
        assert.equal(wasm?.encoding, 'br');
        assert.equal(responses.get('/biorhythm.js')?.encoding, 'br');
        assert.equal(responses.get('/biorhythm-32.png')?.status, 200, 'the favicon');
      });

    await t.test('the manifest names the page and its icons, 512x512 among them', async () => {
      const { url, errors, data } = await client.Page.getAppManifest();
      assert.match(url, /manifest\.webmanifest$/);
      assert.deepEqual(errors, []);
      const manifest = JSON.parse(data);
      assert.equal(manifest.display, 'standalone');
      assert.equal(manifest.theme_color, '#0000aa');
      for (const size of [192, 512]) {
        const icon = manifest.icons.find((i) => i.sizes === `${size}x${size}`);
        assert.ok(icon, `no ${size}x${size} icon`);
        const bytes = await readFile(join(siteDir, icon.src));
        const png = decodePng(bytes);
        assert.deepEqual([png.width, png.height], [size, size], icon.src);
      }
    });

    await t.test('axe finds nothing serious on the form', async () => {
      assert.deepEqual(await audit('desk-form'), []);
    });

    await t.test('F1 shows help and Space closes it', async () => {
      const before = await canvasPixels();
      let shown = await frames();
      await key('F1');
      shown = await settle(shown, 'the help');
      await screenshot('3-help');
      assert.ok(!(await canvasPixels()).equals(before), 'F1 changed nothing');
      await expectScreenAsDrawnWhole('the help over the form');
      await key('Space', ' ');
      await settle(shown, 'the form again');
      assert.ok((await canvasPixels()).equals(before), 'Space did not bring the form back');
      await expectScreenAsDrawnWhole('the form after the help');
    });

    await t.test('a request submitted with a click draws the chart; Save picture saves it', async () => {
      let shown = await frames();
      await request('John Smith', [1, 1, 1960], [29, 1, 1991], [3, 2, 1991]);
      shown = await settle(shown, 'the typed request');
      // Onto the canvas at one place and pressed there: no motion, so a press, read as Enter.
      await click(await centreOf('#screen'));
      shown = await settle(shown, 'the chart');
      await screenshot('4-chart');
      await expectCanvas('chart_29jan_3feb_1991.png');
      const png = decodePng(await downloadBy('#save-picture'));
      assert.deepEqual([png.width, png.height], [width, height]);
      await expectCanvas('chart_29jan_3feb_1991.png', png.rgb);
      await evaluate(client, "document.getElementById('screen').focus()");
      await key('Space', ' ');
      await settle(shown, 'the form after the chart');
      await expectCanvas('form_worked_example.png');
      const view = await evaluate(client, "document.getElementById('result-view').textContent");
      assert.match(view, /John Smith/);
    });

    await t.test('keys the program does not read stay with the browser', async () => {
      await evaluate(client, "document.getElementById('screen').focus()");
      const browserKeys = [
        { key: 'Tab', code: 'Tab' }, { key: 'Tab', code: 'Tab', shiftKey: true },
        { key: 'F5', code: 'F5' }, { key: 'F6', code: 'F6' }, { key: 'F11', code: 'F11' },
        ...['f', 'p', 's', 'd', 'h', 'l', 't', 'w', 'r', 'v'].map((k) =>
          ({ key: k, code: `Key${k.toUpperCase()}`, ctrlKey: true })),
        { key: 'ArrowLeft', code: 'ArrowLeft', altKey: true },
      ];
      for (const init of browserKeys) {
        assert.deepEqual(await keptFromBrowser(init), { prevented: false, queued: 0 },
          JSON.stringify(init));
      }
      // And those it reads, the browser does not act on. They reach the program too: F1 last,
      // so that Space can close its help.
      const programKeys = [
        { key: 'ArrowUp', code: 'ArrowUp' }, { key: ' ', code: 'Space' },
        { key: 'Backspace', code: 'Backspace' }, { key: 'ArrowLeft', code: 'ArrowLeft', ctrlKey: true },
        { key: 'Home', code: 'Home', ctrlKey: true }, { key: '7', code: 'Digit7' },
        { key: 'F1', code: 'F1' },
      ];
      for (const init of programKeys) {
        assert.equal((await keptFromBrowser(init)).prevented, true, JSON.stringify(init));
      }
      const shown = await settle(0, 'the help');
      await key('Space', ' ');
      await settle(shown, 'the form');
    });

    await t.test('six Tabs from the screen reach the download of bio.tab while the run goes on',
      async () => {
        await evaluate(client, "document.getElementById('screen').focus()");
        let tabs = 0;
        while ((await activeId()) !== 'download' && tabs < 6) {
          await key('Tab');
          tabs += 1;
        }
        assert.equal(await activeId(), 'download', `${tabs} Tabs did not reach the download`);
        const focusRing = await evaluate(client,
          "getComputedStyle(document.activeElement).outlineStyle");
        assert.notEqual(focusRing, 'none', 'no visible focus ring');
        assert.equal(await evaluate(client, 'window.biorhythmPage.state'), 'running');
        const saved = await nextDownload(() => key('Enter'), 'Enter on the download button');
        assert.deepEqual(saved, await golden('report', 'worked_example.tab'));
        await evaluate(client, "document.getElementById('screen').focus()");
      });

    await t.test('Esc ends the run; bio.tab downloads as the program wrote it', async () => {
      await key('Escape');
      await waitFor(client, "window.biorhythmPage.state === 'ended'", Boolean, { what: 'the end' });
      await screenshot('5-ended');
      assert.match(await evaluate(client, "document.getElementById('status').textContent"),
        /program has ended/);
      assert.deepEqual(await downloadBy('#download'), await golden('report', 'worked_example.tab'));
    });

    await t.test('a new run with a Cyrillic name, ended from the chart by F1', async () => {
      await click(await centreOf('#new-run'));
      await waitFor(client, "window.biorhythmPage.state === 'running'", Boolean,
        { what: 'the new run' });
      let shown = await settle(1, 'the form of the new run');
      // The earlier run is listed already, and this run's file starts empty.
      assert.equal(await evaluate(client, "document.querySelectorAll('#runs li').length"), 1);
      assert.equal(await evaluate(client, "document.getElementById('result-view').textContent"), '');
      await request('Иван Петров', [12, 4, 1961], [20, 2, 1992], [5, 3, 1992]);
      await key('Enter');
      shown = await settle(shown, 'the chart');
      await key('F1');
      shown = await settle(shown, 'the form');
      await key('ArrowRight');
      await request('', [1, 1, 1900], [29, 2, 1996], [31, 3, 1996]);
      await key('Enter');
      shown = await settle(shown, 'the second chart');
      await typeText(client, 'q');
      await settle(shown, 'the form');
      await screenshot('6-second-run');
      assert.match(await evaluate(client, "document.getElementById('result-view').textContent"),
        /Иван Петров/);
      await key('Escape');
      await waitFor(client, "window.biorhythmPage.state === 'ended'", Boolean, { what: 'the end' });
      assert.deepEqual(await downloadBy('#download'), await golden('report', 'two_requests.tab'));
    });

    await t.test('a refused request blinks its message, and only while it is shown', async () => {
      await click(await centreOf('#new-run'));
      await waitFor(client, "window.biorhythmPage.state === 'running'", Boolean,
        { what: 'the third run' });
      let shown = await settle(1, 'the form of the third run');
      await request('Blink', [1, 1, 1960], [5, 3, 1992], [20, 2, 1992]);  // ends before it starts
      await key('Enter');
      shown = await settle(shown, 'the refusal');
      await screenshot('7-refused');
      assert.ok(await evaluate(client, 'window.biorhythmPage.sleepTimeout') <= 267,
        'no wake-up for the blink');
      // Two pictures a blink apart, each read with the count of pictures drawn before it.
      const one = await canvasPixels();
      await waitFor(client, `window.biorhythmPage.frames > ${one.frames}`, Boolean,
        { what: 'a blink' });
      const two = await canvasPixels();
      assert.ok(!two.equals(one), 'the message did not blink');
      // The dialog is said in words.
      assert.match(await evaluate(client, "document.getElementById('spoken').textContent"),
        /negative|period|Space|SPACE/i);
      await key('Space', ' ');
      await waitFor(client, `(${settled}) && window.biorhythmPage.sleepTimeout === null`, Boolean,
        { what: 'the form without a blink' });
    });

    await t.test('the pointer moving over the canvas moves between the fields', async () => {
      const box = await centreOf('#screen');
      await client.Input.dispatchMouseEvent({ type: 'mouseMoved', x: box.x, y: box.y });
      let shown = await settle(0, 'the pointer on the canvas');
      const before = await canvasPixels();
      for (let step = 1; step <= 10; step += 1) {
        await client.Input.dispatchMouseEvent({ type: 'mouseMoved', x: box.x, y: box.y - 12 * step });
      }
      shown = await settle(shown, 'the focus moved');
      assert.ok(!(await canvasPixels()).equals(before), 'the focus did not move');
      await key('Escape');
      await waitFor(client, "window.biorhythmPage.state === 'ended'", Boolean, { what: 'the end' });
      // Nothing was accepted in this run: it leaves no file to keep.
      assert.equal(await evaluate(client, 'window.biorhythmPage.resultSize'), 0);
    });

    await t.test('after a reload the earlier runs are still there, unchanged', async () => {
      await waitFor(client, 'window.biorhythmPage.savedSize === window.biorhythmPage.resultSize',
        Boolean, { what: 'the file to be kept' });
      await load();
      await waitFor(client, "document.querySelectorAll('#runs li').length === 2", Boolean,
        { what: 'the earlier runs listed' });
      await screenshot('8-reloaded');
      // Each earlier run's controls say which run they act on.
      const names = await evaluate(client, `[...document.querySelectorAll('#runs li')].map((li) =>
        [li.querySelector('time').textContent, li.querySelector('a').getAttribute('aria-label'),
          li.querySelector('button').getAttribute('aria-label')])`);
      for (const [when, download, remove] of names) {
        assert.equal(download, `Download the bio.tab of the run of ${when}`);
        assert.equal(remove, `Delete the run of ${when}`);
      }
      assert.deepEqual(await downloadBy('#runs li:nth-child(1) a'),
        await golden('report', 'two_requests.tab'));
      assert.deepEqual(await downloadBy('#runs li:nth-child(2) a'),
        await golden('report', 'worked_example.tab'));
    });

    await t.test('an earlier run deleted can be had back at once, and stays deleted', async () => {
      await click(await centreOf('#runs li:nth-child(2) button'));
      await waitFor(client, "document.querySelectorAll('#runs li').length === 1", Boolean,
        { what: 'the run to go' });
      assert.equal(await activeId(), 'undo');
      await key('Enter');
      await waitFor(client, "document.querySelectorAll('#runs li').length === 2", Boolean,
        { what: 'the run back' });
      assert.deepEqual(await downloadBy('#runs li:nth-child(2) a'),
        await golden('report', 'worked_example.tab'));
      await click(await centreOf('#runs li:nth-child(2) button'));
      await waitFor(client, "document.querySelectorAll('#runs li').length === 1", Boolean,
        { what: 'the run to go again' });
      await load();
      await waitFor(client, "document.querySelectorAll('#runs li').length === 1", Boolean,
        { what: 'one earlier run after the reload' });
      assert.deepEqual(await downloadBy('#runs li a'), await golden('report', 'two_requests.tab'));
    });

    // Two tabs that start a run in the same millisecond: each run keeps its own record.
    await t.test('runs started in the same millisecond are kept apart', async () => {
      const frozen = Date.UTC(2026, 0, 1);
      const { identifier } = await client.Page.addScriptToEvaluateOnNewDocument({
        source: `(() => {
          const Real = Date;
          self.Date = class extends Real {
            constructor(...given) { if (given.length) super(...given); else super(${frozen}); }
          };
        })();`,
      });
      const kept = `new Promise((resolve) => {
        const open = indexedDB.open('biorhythm');
        open.onsuccess = () => {
          const all = open.result.transaction('runs').objectStore('runs').getAll();
          all.onsuccess = () => resolve(all.result
            .filter((run) => run.started === '${new Date(frozen).toISOString()}').length);
        };
      })`;
      try {
        for (const [n, name] of ['First Twin', 'Second Twin'].entries()) {
          await load();
          let shown = await settle(1, 'the form');
          await request(name, [1, 1, 1960], [29, 1, 1991], [3, 2, 1991]);
          await key('Enter');
          shown = await settle(shown, 'the chart');
          await key('Space', ' ');
          await settle(shown, 'the form after the chart');
          await waitFor(client, kept, (count) => count === n + 1,
            { what: `${n + 1} runs of the same millisecond kept` });
        }
      } finally {
        await client.Page.removeScriptToEvaluateOnNewDocument({ identifier });
      }
      await load();
    });

    await t.test('a paste types its first line, without what code page 866 lacks', async () => {
      let shown = await settle(1, 'the form');
      await client.Emulation.setFocusEmulationEnabled({ enabled: true });
      await client.Browser.grantPermissions({
        origin, permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'],
      });
      await evaluate(client, "document.getElementById('screen').focus()");
      assert.equal(await evaluate(client,
        "navigator.clipboard.writeText('Pasted \u2603Person\\nthe second line').then(() => 'ok')"), 'ok');
      await client.Input.dispatchKeyEvent({
        type: 'rawKeyDown', code: 'KeyV', key: 'v', modifiers: 2, windowsVirtualKeyCode: 86,
        commands: ['paste'],
      });
      await client.Input.dispatchKeyEvent({ type: 'keyUp', code: 'KeyV', key: 'v', modifiers: 2 });
      shown = await settle(shown, 'the paste typed');
      await client.Emulation.setFocusEmulationEnabled({ enabled: false });
      // From the name field on, as request() types, but the name is there already.
      for (const [day, month, year] of [[1, 1, 1960], [29, 1, 1991], [3, 2, 1991]]) {
        for (const part of [day, month, year]) {
          await key('ArrowRight');
          await typeText(client, String(part));
        }
      }
      await key('Enter');
      shown = await settle(shown, 'the chart');
      await key('Space', ' ');
      await settle(shown, 'the form');
      assert.deepEqual(await downloadBy('#download'), await workedExampleFor('Pasted Person'));
    });

    await t.test('a reload with the network off starts the program from the cache', async () => {
      assert.equal(await evaluate(client, '!!navigator.serviceWorker.controller'), true,
        'the service worker does not serve the page');
      const { port } = server.address();
      server.closeAllConnections();
      await new Promise((done) => server.close(done));
      await client.Network.emulateNetworkConditions({
        offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1,
      });
      try {
        await load();
        await settle(0, 'a picture without a network');
        await screenshot('9-offline');
        assert.equal(await evaluate(client, 'window.biorhythmPage.state'), 'running');
      } finally {
        await client.Network.emulateNetworkConditions({
          offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1,
        });
        server = await serve(siteDir, port);
      }
    });

    await t.test('a page that cannot load says so in words', async () => {
      // Without its service worker, so that the network is asked.
      await evaluate(client, `navigator.serviceWorker.getRegistrations()
        .then((all) => Promise.all(all.map((r) => r.unregister())))
        .then(() => caches.keys()).then((names) => Promise.all(names.map((n) => caches.delete(n))))`);
      await client.Network.setBlockedURLs({ urls: ['*biorhythm.wasm'] });
      assert.deepEqual(problems, [], 'the page threw');
      await client.Page.navigate({ url: `${origin}/` });
      const missing = await waitFor(client,
        "window.biorhythmPage && window.biorhythmPage.state === 'failed' && " +
        "document.getElementById('status').textContent", Boolean, { what: 'the failure' });
      assert.match(missing, /biorhythm\.wasm/);
      await client.Network.setBlockedURLs({ urls: [] });

      const { identifier } = await client.Page.addScriptToEvaluateOnNewDocument({
        source: 'delete window.WebAssembly;',
      });
      await client.Page.navigate({ url: `${origin}/` });
      const noWasm = await waitFor(client,
        "window.biorhythmPage && window.biorhythmPage.state === 'failed' && " +
        "document.getElementById('status').textContent", Boolean, { what: 'the failure' });
      assert.match(noWasm, /WebAssembly/);
      await client.Page.removeScriptToEvaluateOnNewDocument({ identifier });
    });
  } finally {
    await stop();
  }
});

// The page's boxes in CSS pixels.
async function boxOf(selector) {
  return evaluate(client, `(() => {
    const b = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return { left: b.left, top: b.top, right: b.right, bottom: b.bottom, width: b.width,
      height: b.height };
  })()`);
}

async function tapPad(name, press = tap) {
  await press(await evaluate(client, `(() => {
    const b = [...document.querySelectorAll('#pad button')]
      .find((button) => (button.getAttribute('aria-label') || button.textContent) === ${JSON.stringify(name)});
    const r = b.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  })()`));
}

// What the system keyboard types: text committed into the focused element, no key events.
async function systemKeyboard(text) {
  await client.Input.insertText({ text });
}

const padKeys = ['Esc', 'F1', 'Enter', 'Space', 'Backspace', 'Delete', 'Left', 'Right', 'Up',
  'Down', 'Ctrl+Left', 'Ctrl+Right', 'Ctrl+Home', 'Ctrl+End'];

test('the browser build on a phone, by touch alone', async (t) => {
  await start({ width: 390, height: 844 });
  const phone = { width: 390, height: 844, deviceScaleFactor: 3, mobile: true };
  await client.Emulation.setDeviceMetricsOverride(phone);
  await client.Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 5 });
  await client.Accessibility.enable();

  try {
    await t.test('upright, the screen fills the width and the key pad is under it', async () => {
      await load();
      await settle(1, 'the form');
      const screenBox = await boxOf('#screen');
      assert.equal(screenBox.left, 0);
      assert.equal(screenBox.width, phone.width);
      assert.ok(Math.abs(screenBox.height - (phone.width * 3) / 4) < 1, 'not 4:3');
      const names = await evaluate(client, `[...document.querySelectorAll('#pad button')]
        .filter((b) => b.offsetParent).map((b) => {
          const r = b.getBoundingClientRect();
          return { name: b.getAttribute('aria-label') || b.textContent, width: r.width,
            height: r.height, top: r.top };
        })`);
      assert.deepEqual(names.map((n) => n.name).sort(), [...padKeys].sort());
      for (const n of names) {
        assert.ok(n.width >= 44 && n.height >= 44, `${n.name} is ${n.width}x${n.height}`);
        assert.ok(n.top >= screenBox.bottom, `${n.name} is not under the screen`);
      }
      await screenshot('phone-1-form');
      assert.deepEqual(await audit('phone-form'), []);
    });

    await t.test('a screen reader finds the form in words', async () => {
      const found = await accessibleTexts();
      for (const text of ['Your name:', 'Your birthday: Result file => "bio.tab"',
        'From Day: Month: Year:', 'Help: F1']) {
        assert.ok(found.includes(text), `"${text}" is not in the accessibility tree`);
      }
    });

    await t.test('a whole request by touch: the system keyboard and the key pad', async () => {
      let shown = await frames();
      const wakes = await evaluate(client, 'window.biorhythmPage.wakes');
      await tap(await centreOf('#screen'));
      await waitFor(client, "document.activeElement.id === 'typing'", Boolean,
        { what: 'the hidden input to take the system keyboard' });
      // A tap is not a mouse: it sent the program nothing.
      await new Promise((r) => setTimeout(r, 200));
      assert.equal(await evaluate(client, 'window.biorhythmPage.wakes'), wakes,
        'the tap reached the program');
      await systemKeyboard('John Smith');
      shown = await settle(shown, 'the name typed');
      assert.ok((await accessibleTexts()).includes('Your name: John Smith'),
        'the typed name is not in the accessibility tree');
      // Half the taps followed by the click a browser sends after a touch: still one key.
      const parts = ['1', '1', '1960', '29', '1', '1991', '3', '2', '1991'];
      for (const [i, part] of parts.entries()) {
        await tapPad('Right', i % 2 ? touchTap : tap);
        await systemKeyboard(part);
      }
      assert.equal(await activeId(), 'typing', 'the pad took the focus from the keyboard');
      shown = await settle(shown, 'the dates typed');
      await tapPad('Enter');
      shown = await settle(shown, 'the chart');
      await expectCanvas('chart_29jan_3feb_1991.png');
      await screenshot('phone-2-chart');
      const found = await accessibleTexts();
      for (const text of ['John Smith', 'To 29.1.1991 you live 11351 days', 'January', 'February',
        'Intellectual circle( 33 days)', "Emotional circle( 28 days) Life's tonus"]) {
        assert.ok(found.includes(text),
          `"${text}" of the chart is not in the accessibility tree:\n${found.join('\n')}`);
      }
      // The numbers day by day, as a table beside the chart: the report's, a row a day.
      const table = await evaluate(client, `[...document.querySelectorAll('#chart-numbers tr')]
        .map((r) => [...r.cells].map((c) => c.textContent).join(' '))`);
      assert.deepEqual(table, ['Date Intellectual Emotional Physical Tonus',
        '29 January 1991 -18 +62 -13 +10', '30 January 1991 0 +43 -39 +1',
        '31 January 1991 +18 +22 -63 -7', '1 February 1991 +37 0 -81 -14',
        '2 February 1991 +54 -22 -94 -20', '3 February 1991 +69 -43 -99 -24']);
      assert.ok(found.includes("The chart's numbers, day by day, in per cent"), 'no table named');
      await tapPad('Space');
      shown = await settle(shown, 'the form after the chart');
      await expectCanvas('form_worked_example.png');
      assert.deepEqual(await downloadBy('#download', touchTap),
        await golden('report', 'worked_example.tab'));
    });

    await t.test('on its side, the screen is as tall as the display and the pad beside it', async () => {
      await client.Emulation.setDeviceMetricsOverride({ ...phone, width: 844, height: 390 });
      await waitFor(client, 'innerWidth === 844', Boolean, { what: 'the turn' });
      await new Promise((r) => setTimeout(r, 200));
      const screenBox = await boxOf('#screen');
      const padBox = await boxOf('#pad');
      assert.ok(screenBox.bottom <= 390 && screenBox.height >= 340,
        `the screen is ${screenBox.width}x${screenBox.height} at ${screenBox.top}`);
      assert.ok(Math.abs(screenBox.width / screenBox.height - 4 / 3) < 0.01, 'not 4:3');
      assert.ok(padBox.left >= screenBox.right && padBox.right <= 844, 'the pad is not beside it');
      await screenshot('phone-3-landscape');
      assert.deepEqual(await audit('phone-landscape'), []);
    });
  } finally {
    await stop();
  }
});
