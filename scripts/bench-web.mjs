#!/usr/bin/env node
// Figures of the browser build in headless Chromium: the bytes a first load takes on the wire
// (compressed as served, the service worker's copies among them) beside the files' own sizes,
// the page's load time to the opening picture and to the form, key-to-canvas latency,
// submit-to-chart time, and the CPU an idle tab uses beside that of an empty one. Prints
// figures; asserts nothing.
//
// Keys go in two ways, each also into a baseline page that only writes to one canvas on a key
// (the floor this browser sets on any page): at a typist's pace, each a random 100-300 ms after
// the last was painted, and back to back, each as soon as the last was seen painted. A key
// that comes while the browser's frame clock still ticks from the last frame waits for its
// next tick (up to 16.7 ms); one that comes after the clock has stopped gets a frame at once.
// Back to back, the keys' phase against that clock follows this script's own polling, not the
// page.
//
// Usage: scripts/bench-web.mjs [build/web] [loads, default 5] [idle seconds, default 10]
// With BENCH_WEB_VIEW=phone the tab is a phone's: 390x844 CSS pixels at device pixel ratio 3.
import { readFileSync, readdirSync, statSync } from 'node:fs';

import { evaluate, launchChromium, pressKey, typeText, waitFor } from '../tests/host/web/browser.mjs';
import { serve } from './serve-web.mjs';

const siteDir = process.argv[2] || 'build/web';
const loads = Number(process.argv[3] || 5);
const idleSeconds = Number(process.argv[4] || 10);
const phone = process.env.BENCH_WEB_VIEW === 'phone';
const view = phone
  ? { width: 390, height: 844, extraArgs: ['--force-device-scale-factor=3'] }
  : { width: 1280, height: 800 };

const ticksPerSecond = 100;  // USER_HZ of /proc/<pid>/stat on Linux

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

function summary(values, unit = 'ms', digits = 1) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  const f = (v) => v.toFixed(digits);
  return `median ${f(median)} ${unit}, min ${f(sorted[0])}, max ${f(sorted[sorted.length - 1])} ` +
    `(${values.length} samples)`;
}

// CPU seconds used so far by a process and all its descendants (Chromium's browser, renderer,
// GPU and utility processes).
function treeCpuSeconds(rootPid) {
  const parents = new Map();
  const ticks = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(name), Number(fields[1]));
      ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
    } catch {
      // gone meanwhile
    }
  }
  let total = 0;
  for (const [pid, t] of ticks) {
    for (let p = pid; p > 1; p = parents.get(p) ?? 0) {
      if (p === rootPid) {
        total += t;
        break;
      }
    }
  }
  return total / ticksPerSecond;
}

async function idleCpu(browser, seconds) {
  const { client } = browser;
  const wakes = () => evaluate(client, 'window.biorhythmPage ? window.biorhythmPage.wakes : 0');
  const wakesBefore = await wakes();
  await client.Performance.enable();
  const metric = async (name) => (await client.Performance.getMetrics()).metrics
    .find((m) => m.name === name)?.value ?? 0;
  const tasksBefore = await metric('TaskDuration');
  const cpuBefore = treeCpuSeconds(browser.pid);
  const start = Date.now();
  await sleep(seconds * 1000);
  const wall = (Date.now() - start) / 1000;
  const cpu = treeCpuSeconds(browser.pid) - cpuBefore;
  const tasks = (await metric('TaskDuration')) - tasksBefore;
  await client.Performance.disable();
  return {
    processes: (100 * cpu) / wall, mainThread: (100 * tasks) / wall,
    wakes: (await wakes()) - wakesBefore,
  };
}

const settled = `(() => { const p = window.biorhythmPage;
  return !!p && p.sleeping && p.queued === 0 && p.sleepTimeout === null; })()`;

// Key to the canvas drawn and to the next frame's requestAnimationFrame, over 40 keys into
// the focused field: a letter, then Backspace, so that the field never fills.
async function keyLatencies(client, { paced }) {
  const toDraw = [];
  const toPaint = [];
  for (let i = 0; i < 40; i += 1) {
    if (paced) await sleep(100 + Math.random() * 200);
    const frames = await evaluate(client, 'window.biorhythmPage.frames');
    if (i % 2 === 0) await typeText(client, 'x');
    else await pressKey(client, { code: 'Backspace', key: 'Backspace' });
    const s = await waitFor(client,
      `window.biorhythmPage.frames > ${frames} && ` +
      'window.biorhythmPage.lastPaintAt >= window.biorhythmPage.lastDrawAt && ' +
      '({ key: window.biorhythmPage.lastKeyAt, draw: window.biorhythmPage.lastDrawAt, ' +
      'paint: window.biorhythmPage.lastPaintAt })', Boolean, { what: 'the key drawn' });
    toDraw.push(s.draw - s.key);
    toPaint.push(s.paint - s.key);
  }
  return { toDraw, toPaint };
}

// The baseline: a page of one canvas the size of ours, which on each key fills one cell and
// asks for the next frame, with the same figures as ours.
const baselinePage = `data:text/html,${encodeURIComponent(`<!doctype html>
<meta name="viewport" content="width=device-width, initial-scale=1">
<body style="margin:0"><canvas id="screen" style="display:block; width:100%"></canvas><script>
const screen = document.getElementById('screen');
screen.width = Math.round(innerWidth * devicePixelRatio);
screen.height = Math.round((screen.width * 350) / 640);
const context = screen.getContext('2d', { alpha: false });
const cell = screen.width / 80;
const p = window.biorhythmPage = { ready: true, frames: 0, lastKeyAt: 0, lastDrawAt: 0,
  lastPaintAt: 0 };
addEventListener('keydown', (e) => {
  p.lastKeyAt = performance.now();
  e.preventDefault();
  context.fillStyle = p.frames % 2 ? '#aaa' : '#000';
  context.fillRect(10 * cell, 5 * cell, cell, cell * 1.75);
  p.lastDrawAt = performance.now();
  p.frames += 1;
  requestAnimationFrame(() => { p.lastPaintAt = performance.now(); });
});
</script>`)}`;

async function main() {
  const server = await serve(siteDir, 0);
  const origin = `http://127.0.0.1:${server.address().port}/`;
  const browser = await launchChromium(view);
  const { client } = browser;
  try {
    // An empty tab first: what the browser itself uses while nothing happens.
    await client.Page.navigate({ url: 'about:blank' });
    await sleep(1000);
    const blank = await idleCpu(browser, idleSeconds);

    // The first load of a fresh profile: everything the page fetches, until its service worker
    // has kept every file.
    const sentBefore = server.bytesSent();
    await client.Page.navigate({ url: origin });
    await waitFor(client, `navigator.serviceWorker.ready.then(async (r) => r.active &&
      r.active.state === 'activated' && (await caches.keys()).length > 0)`, Boolean,
    { timeout: 30000, what: 'the service worker' });
    await sleep(500);
    const firstLoadBytes = server.bytesSent() - sentBefore;

    const toOpening = [];
    const toForm = [];
    for (let i = 0; i < loads; i += 1) {
      await client.Page.navigate({ url: origin });
      const times = await waitFor(client,
        'window.biorhythmPage && window.biorhythmPage.firstDrawTimes.length >= 2 && ' +
        'window.biorhythmPage.firstDrawTimes', Boolean, { timeout: 30000, what: 'the form' });
      toOpening.push(times[0]);
      toForm.push(times[1]);
    }
    await waitFor(client, settled, Boolean, { what: 'the form to wait for keys' });
    await sleep(5000);
    const idle = await idleCpu(browser, idleSeconds);

    // Keys into the name field, each waited for on the canvas before the next.
    const paced = await keyLatencies(client, { paced: true });
    const backToBack = await keyLatencies(client, { paced: false });

    // A request submitted: the report written and the chart drawn.
    await typeText(client, 'Bench');
    for (const part of ['1', '1', '1960', '1', '1', '1991', '31', '12', '1991']) {
      await pressKey(client, { code: 'ArrowRight', key: 'ArrowRight' });
      await typeText(client, part);
    }
    await waitFor(client, settled, Boolean, { what: 'the request typed' });
    const frames = await evaluate(client, 'window.biorhythmPage.frames');
    await pressKey(client, { code: 'Enter', key: 'Enter' });
    const chart = await waitFor(client,
      `window.biorhythmPage.frames > ${frames} && (${settled}) && ` +
      'window.biorhythmPage.lastDrawAt - window.biorhythmPage.lastKeyAt', Boolean,
      { timeout: 30000, what: 'the chart' });
    const reportSize = await evaluate(client, 'window.biorhythmPage.resultSize');

    await client.Page.navigate({ url: baselinePage });
    await waitFor(client, 'window.biorhythmPage && window.biorhythmPage.ready', Boolean,
      { what: 'the baseline page' });
    const basePaced = await keyLatencies(client, { paced: true });
    const baseBackToBack = await keyLatencies(client, { paced: false });

    const wasmBytes = statSync(`${siteDir}/biorhythm.wasm`).size;
    const jsBytes = statSync(`${siteDir}/biorhythm.js`).size;
    const size = (file) => {
      try {
        return statSync(`${siteDir}/${file}`).size;
      } catch {
        return null;
      }
    };
    const files = readdirSync(siteDir).filter((f) => !/\.(gz|br)$/.test(f)).sort();
    const plain = files.reduce((sum, f) => sum + size(f), 0);
    console.log(`biorhythm page in headless Chromium (${siteDir}: biorhythm.wasm ` +
      `${(wasmBytes / 1024).toFixed(0)} KiB, biorhythm.js ${(jsBytes / 1024).toFixed(0)} KiB)`);
    for (const f of files) {
      console.log(`  ${f.padEnd(22)} ${String(size(f)).padStart(7)} bytes, gzip ` +
        `${String(size(`${f}.gz`) ?? '-').padStart(7)}, brotli ${String(size(`${f}.br`) ?? '-').padStart(7)}`);
    }
    console.log(`first load on the wire (fresh profile, until the service worker has the files): ` +
      `${firstLoadBytes} bytes (${(firstLoadBytes / 1024).toFixed(1)} KiB); ` +
      `the files themselves ${plain} bytes`);
    console.log(`load to the opening picture:   ${summary(toOpening)}`);
    console.log(`load to the form (after the opening picture's own 4 s): ${summary(toForm)}`);
    console.log(`keys (${view.width}x${view.height}${phone ? ' at device pixel ratio 3' : ''}), ` +
      'the baseline page a canvas that takes one write a key:');
    for (const [how, ours, peer] of [['at a typist\'s pace', paced, basePaced],
      ['back to back', backToBack, baseBackToBack]]) {
      console.log(`  ${how}:`);
      console.log(`    key to canvas drawn:       ${summary(ours.toDraw, 'ms', 2)}`);
      console.log(`    key to next frame painted: ${summary(ours.toPaint, 'ms', 2)}`);
      console.log(`    baseline page, painted:    ${summary(peer.toPaint, 'ms', 2)}`);
    }
    console.log(`Enter to chart drawn (365 days, ${reportSize} bytes of report): ${chart.toFixed(1)} ms`);
    console.log(`idle CPU over ${idleSeconds} s, all Chromium processes: form shown ` +
      `${idle.processes.toFixed(2)} %, empty tab ${blank.processes.toFixed(2)} %`);
    console.log(`idle CPU over ${idleSeconds} s, page main thread tasks: form shown ` +
      `${idle.mainThread.toFixed(3)} %, empty tab ${blank.mainThread.toFixed(3)} %`);
    console.log(`the program woken meanwhile: ${idle.wakes} times`);
  } finally {
    await browser.close();
    server.close();
  }
}

await main();
