// End to end: the browser build in headless Chromium, driven as a person would over the
// DevTools protocol. The canvas is compared with the rasterizer's goldens, and the bio.tab the
// page saves with the report goldens, byte for byte.
//
// Usage: node tests/web/page_e2e.mjs <build/web> <tests/golden> <folder for screenshots>
import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import test from 'node:test';

import { evaluate, launchChromium, pressKey, typeText, waitFor } from './browser.mjs';
import { decodePng, encodePng } from './png.mjs';
import { serve } from '../../scripts/serve-web.mjs';

const [siteDir, goldenDir, outDir] = process.argv.slice(2).map((p) => resolve(p));
if (!siteDir || !goldenDir || !outDir) {
  console.error('usage: page_e2e.mjs <site folder> <golden folder> <output folder>');
  process.exit(2);
}

const width = 640;
const height = 350;
// The page is settled when the program sleeps with nothing queued and no deadline but the
// next blink change.
const settled = `(() => { const p = window.biorhythmPage;
  return !!p && p.sleeping && p.queued === 0 && (p.sleepTimeout === null || p.sleepTimeout <= 267)
    && p.frames; })()`;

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

// The canvas's pixels as three bytes each, with the count of pictures drawn so far.
async function canvasPixels() {
  const { frames: drawn, base64 } = await evaluate(client, `(() => {
    const d = document.getElementById('screen').getContext('2d')
      .getImageData(0, 0, ${width}, ${height}).data;
    let s = '';
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return { frames: window.biorhythmPage.frames, base64: btoa(s) };
  })()`);
  const pixels = Buffer.from(base64, 'base64');
  pixels.frames = drawn;  // how many pictures had been drawn when these pixels were read
  return pixels;
}

// Waits until the program has drawn a picture after `frames` and settled with it.
async function settle(afterFrames = 0, what = 'the program to wait for input') {
  await waitFor(client, `(${settled}) && window.biorhythmPage.frames > ${afterFrames}`, Boolean,
    { what });
  // Two looks a little apart that agree: no input in flight, no picture on its way.
  for (;;) {
    const frames = await evaluate(client, 'window.biorhythmPage.frames');
    await new Promise((r) => setTimeout(r, 50));
    if ((await evaluate(client, settled)) &&
        (await evaluate(client, 'window.biorhythmPage.frames')) === frames) {
      return frames;
    }
  }
}

async function frames() {
  return evaluate(client, 'window.biorhythmPage.frames');
}

async function expectCanvas(golden) {
  const expected = decodePng(await readFile(join(goldenDir, 'display', golden)));
  assert.equal(expected.width, width);
  assert.equal(expected.height, height);
  const actual = await canvasPixels();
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

// Clicks what saves a file and returns the bytes saved.
async function downloadBy(selector) {
  const before = new Set(downloads.keys());
  await click(await centreOf(selector));
  const start = Date.now();
  for (;;) {
    const done = [...downloads].find(([guid, completed]) => completed && !before.has(guid));
    if (done) return readFile(join(downloadDir, done[0]));
    if (Date.now() - start > 10000) throw new Error(`nothing was saved by clicking ${selector}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

async function golden(area, name) {
  return readFile(join(goldenDir, area, name));
}

async function load() {
  await client.Page.navigate({ url: `${origin}/` });
  await waitFor(client, "window.biorhythmPage && window.biorhythmPage.state === 'running'",
    Boolean, { what: 'the program to start' });
}

test('the browser build, end to end', async (t) => {
  await mkdir(outDir, { recursive: true });
  downloadDir = join(outDir, 'downloads');
  await mkdir(downloadDir, { recursive: true });
  server = await serve(siteDir, 0);
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await launchChromium({ width: 1280, height: 800 });
  client = browser.client;
  const problems = [];
  client.Runtime.exceptionThrown(({ exceptionDetails }) => problems.push(exceptionDetails.text));
  client.Browser.downloadProgress(({ guid, state }) => {
    downloads.set(guid, state === 'completed');
  });
  await client.Browser.setDownloadBehavior({
    behavior: 'allowAndName', downloadPath: downloadDir, eventsEnabled: true,
  });

  try {
    await t.test('the page loads and shows the opening picture, then the form', async () => {
      await load();
      await waitFor(client, 'window.biorhythmPage.frames >= 1', Boolean, { what: 'a picture' });
      await expectCanvas('opening_picture.png');
      await screenshot('1-opening-picture');
      await settle(1, 'the form');
      await screenshot('2-form');
      assert.equal(await evaluate(client, "document.getElementById('download').disabled"), true);
    });

    await t.test('F1 shows help and Space closes it', async () => {
      const before = await canvasPixels();
      let shown = await frames();
      await key('F1');
      shown = await settle(shown, 'the help');
      await screenshot('3-help');
      assert.ok(!(await canvasPixels()).equals(before), 'F1 changed nothing');
      await key('Space', ' ');
      await settle(shown, 'the form again');
      assert.ok((await canvasPixels()).equals(before), 'Space did not bring the form back');
    });

    await t.test('a request typed and submitted with a click draws the chart', async () => {
      let shown = await frames();
      await request('John Smith', [1, 1, 1960], [29, 1, 1991], [3, 2, 1991]);
      shown = await settle(shown, 'the typed request');
      // Onto the canvas at one place and pressed there: no motion, so a press, read as Enter.
      await click(await centreOf('#screen'));
      shown = await settle(shown, 'the chart');
      await screenshot('4-chart');
      await expectCanvas('chart_29jan_3feb_1991.png');
      await key('Space', ' ');
      await settle(shown, 'the form after the chart');
      await expectCanvas('form_worked_example.png');
      const view = await evaluate(client, "document.getElementById('result-view').textContent");
      assert.match(view, /John Smith/);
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
      assert.deepEqual(await downloadBy('#runs li:nth-child(1) a'),
        await golden('report', 'two_requests.tab'));
      assert.deepEqual(await downloadBy('#runs li:nth-child(2) a'),
        await golden('report', 'worked_example.tab'));
    });

    await t.test('an earlier run deleted stays deleted', async () => {
      await click(await centreOf('#runs li:nth-child(2) button'));
      await waitFor(client, "document.querySelectorAll('#runs li').length === 1", Boolean,
        { what: 'the run to go' });
      await load();
      await waitFor(client, "document.querySelectorAll('#runs li').length === 1", Boolean,
        { what: 'one earlier run after the reload' });
      assert.deepEqual(await downloadBy('#runs li a'), await golden('report', 'two_requests.tab'));
    });

    await t.test('a page that cannot load says so in words', async () => {
      await client.Network.enable();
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
    await browser.close();
    server.closeAllConnections();
    server.close();
  }
});
