// End to end: the page on an emulated phone, as a phone typist meets it: a word still being
// composed by the system keyboard when a pad key is tapped, the system keyboard up over the
// page, the page on its side and upright at the common sizes, the chart read without pinching,
// and a browser whose storage is full.
//
// Usage: node tests/host/web/page_phone.mjs <build/web> <tests/golden> <folder for screenshots>
import assert from 'node:assert/strict';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import test from 'node:test';

import { serve } from '../../../scripts/serve-web.mjs';
import { skipUnlessReady } from './ready.mjs';

const [siteDir, goldenDir, outDir] = process.argv.slice(2).map((p) => resolve(p));
if (!siteDir || !goldenDir || !outDir) {
  console.error('usage: page_phone.mjs <site folder> <golden folder> <output folder>');
  process.exit(2);
}
skipUnlessReady(siteDir);
const { evaluate, launchChromium, settlePage, waitFor } = await import('./browser.mjs');


let browser;
let client;
let server;
let origin;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function screenshot(name) {
  const { data } = await client.Page.captureScreenshot({ format: 'png' });
  await writeFile(join(outDir, `${name}.png`), Buffer.from(data, 'base64'));
}

function settle(what) {
  return settlePage(client, { what });
}

async function load() {
  await client.Page.navigate({ url: `${origin}/` });
  await waitFor(client, "window.biorhythmPage && window.biorhythmPage.state === 'running'",
    Boolean, { what: 'the program to start' });
  await waitFor(client, 'window.biorhythmPage.frames >= 2', Boolean, { what: 'the form' });
  await settle('the form');
}

const phoneUpright = { width: 390, height: 844, deviceScaleFactor: 3, mobile: true };

async function emulate(metrics) {
  await client.Emulation.setDeviceMetricsOverride(metrics);
  await waitFor(client, `innerWidth === ${metrics.width}`, Boolean, { what: 'the new size' });
  await sleep(150);
}

// The box of a pad key, by its spoken name.
async function padKeyBox(name) {
  return evaluate(client, `(() => {
    const b = [...document.querySelectorAll('#pad button')]
      .find((k) => (k.getAttribute('aria-label') || k.textContent) === ${JSON.stringify(name)});
    const r = b.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  })()`);
}

async function tapPad(name) {
  const box = await padKeyBox(name);
  await client.Input.synthesizeTapGesture({
    x: (box.left + box.right) / 2, y: (box.top + box.bottom) / 2, gestureSourceType: 'touch',
  });
}

// A finger's touch at `point`: touch events, which the browser follows with the click that
// presses a button (headless Chromium's tap gestures are followed by none).
async function touch({ x, y }) {
  await client.Input.dispatchTouchEvent({ type: 'touchStart', touchPoints: [{ x, y }] });
  await client.Input.dispatchTouchEvent({ type: 'touchEnd', touchPoints: [] });
}

async function tapScreen() {
  const box = await evaluate(client, `(() => { const r = document.getElementById('screen')
    .getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
  await client.Input.synthesizeTapGesture({ ...box, gestureSourceType: 'touch' });
  await waitFor(client, "document.activeElement.id === 'typing'", Boolean,
    { what: 'the hidden input to take the system keyboard' });
}

// The text screen's rows as the page reads them for a screen reader.
async function screenRows() {
  return evaluate(client,
    "[...document.getElementById('mirror-lines').children].map((p) => p.textContent)");
}

// The worked example's request, typed as on a phone: the system keyboard and the pad's →.
async function typeRequest() {
  await tapScreen();
  await client.Input.insertText({ text: 'John Smith' });
  for (const part of ['1', '1', '1960', '29', '1', '1991', '3', '2', '1991']) {
    await tapPad('Right');
    await client.Input.insertText({ text: part });
  }
  await settle('the request typed');
}

// The page's controls as a person finds them: buttons, links and what else takes the focus,
// each with its name and whether the page shows it now.
const controls = `[...document.querySelectorAll('button, a[href], [tabindex="0"]')]
  .filter((c) => !c.closest('[hidden]')).map((c, i) => {
    c.dataset.control = i;
    return { index: i, name: (c.getAttribute('aria-label') || c.textContent).trim(),
      shown: c.getClientRects().length > 0 };
  })`;

// Control `index` brought into view (scrolled to, as the focus would scroll it): whole in the
// display and under nothing else, at its centre and near each corner.
function brought(index) {
  return `(() => {
    const c = document.querySelector('[data-control="${index}"]');
    if (!c.getClientRects().length) return { shown: false };
    c.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    const r = c.getBoundingClientRect();
    const at = (x, y) => { const e = document.elementFromPoint(x, y); return !!e && c.contains(e); };
    return { shown: true, top: r.top, bottom: r.bottom, left: r.left, right: r.right,
      whole: r.top >= 0 && r.left >= 0 && r.bottom <= innerHeight && r.right <= innerWidth,
      uncovered: at((r.left + r.right) / 2, (r.top + r.bottom) / 2) && at(r.left + 3, r.top + 3) &&
        at(r.right - 3, r.top + 3) && at(r.left + 3, r.bottom - 3) && at(r.right - 3, r.bottom - 3) };
  })()`;
}

// The fold of control `index`: a shown button, not expanded, that shows the element holding
// it; its centre and what it shows, or null.
function foldOf(index) {
  return `(() => {
    const c = document.querySelector('[data-control="${index}"]');
    const fold = [...document.querySelectorAll('button[aria-controls][aria-expanded="false"]')]
      .find((b) => b.getClientRects().length &&
        document.getElementById(b.getAttribute('aria-controls'))?.contains(c));
    if (!fold) return null;
    const r = fold.getBoundingClientRect();
    return { x: (r.left + r.right) / 2, y: (r.top + r.bottom) / 2,
      controls: fold.getAttribute('aria-controls') };
  })()`;
}

async function start(metrics = phoneUpright) {
  browser = await launchChromium({ width: metrics.width, height: metrics.height });
  client = browser.client;
  await client.Emulation.setDeviceMetricsOverride(metrics);
  await client.Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 5 });
}

test('the page on a phone', async (t) => {
  await mkdir(outDir, { recursive: true });
  server = await serve(siteDir, 0);
  origin = `http://127.0.0.1:${server.address().port}`;
  await start();
  try {
    await t.test('a word still composing when a pad key is tapped lands in its own field',
      async () => {
        await load();
        await tapScreen();
        // The keyboard holds "Smirnova" as a composition; the PC shows it over the field.
        await client.Input.imeSetComposition({ text: 'Smirn', selectionStart: 5, selectionEnd: 5 });
        await client.Input.imeSetComposition({ text: 'Smirnova', selectionStart: 8, selectionEnd: 8 });
        const shown = await evaluate(client, `(() => { const c = document.getElementById('composing');
          return { hidden: c.hidden, text: c.textContent }; })()`);
        assert.deepEqual(shown, { hidden: false, text: 'Smirnova' }, 'the composed word is not shown');
        await screenshot('phone-composing');
        // Tapped → while composing: the word is typed first, into the name.
        await tapPad('Right');
        await settle('the word and the move');
        let rows = await screenRows();
        assert.ok(rows.includes('Your name: Smirnova'), `the name is not Smirnova:\n${rows.join('\n')}`);
        // The keyboard, told its composition is gone, ends it: nothing is typed twice.
        await client.Input.insertText({ text: '' });
        await settle('the composition ended');
        rows = await screenRows();
        assert.ok(rows.includes('Your name: Smirnova'), `the name changed:\n${rows.join('\n')}`);
        assert.equal(await evaluate(client, "document.getElementById('typing').value"), '');
        // A composition that ends by itself (a space, a suggestion taken) is typed once.
        await client.Input.imeSetComposition({ text: '1', selectionStart: 1, selectionEnd: 1 });
        await client.Input.insertText({ text: '12' });
        await settle('the day');
        rows = await screenRows();
        assert.ok(rows.some((r) => /Day: 12\b/.test(r)), `the day is not 12:\n${rows.join('\n')}`);
      });

    // Upright and on its side, with the system keyboard down and up (about what a phone's
    // takes: 336 px of 844, 280 of 640; on its side about half the height). With it up the
    // layout viewport shrinks, as interactive-widget=resizes-content makes it.
    const sizes = [
      { width: 390, height: 844, keyboard: 336 }, { width: 360, height: 640, keyboard: 280 },
      { width: 844, height: 390, keyboard: 200 }, { width: 640, height: 360, keyboard: 190 },
      { width: 568, height: 320, keyboard: 170 },
    ];
    const needed = ['Left', 'Right', 'Enter', 'Backspace'];
    for (const size of sizes) {
      await t.test(`at ${size.width}x${size.height} nothing scrolls sideways, every label is in ` +
        'its key, and the keys a request needs stay above the system keyboard', async () => {
        const metrics = { ...phoneUpright, width: size.width, height: size.height };
        await emulate(metrics);
        await load();
        const layout = `(() => ({
          scrollWidth: document.documentElement.scrollWidth, width: innerWidth,
          height: innerHeight, keyboardUp: !!window.biorhythmPage.keyboardUp,
          keys: [...document.querySelectorAll('#pad button')].filter((b) => b.offsetParent)
            .map((b) => { const r = b.getBoundingClientRect();
              const at = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
              return { name: b.getAttribute('aria-label') || b.textContent, top: r.top,
                bottom: r.bottom, left: r.left, right: r.right,
                inside: b.scrollWidth <= b.clientWidth && b.scrollHeight <= b.clientHeight,
                seen: at === b || b.contains(at) }; }),
          screen: (() => { const r = document.getElementById('screen').getBoundingClientRect();
            return { top: r.top, bottom: r.bottom, width: r.width, height: r.height }; })(),
        }))()`;
        const down = await evaluate(client, layout);
        await screenshot(`phone-${size.width}x${size.height}`);
        const wanted = (await evaluate(client, controls)).filter((c) => c.shown);
        assert.ok(wanted.some((c) => c.name === 'Save picture'), JSON.stringify(wanted));
        assert.ok(down.scrollWidth <= down.width, `the page is ${down.scrollWidth} px wide`);
        for (const key of down.keys) {
          assert.ok(key.inside, `the label of ${key.name} is outside its key`);
          assert.ok(key.right - key.left >= 44 && key.bottom - key.top >= 44, `${key.name} is small`);
        }
        await tapScreen();
        await emulate({ ...metrics, height: size.height - size.keyboard });
        await waitFor(client, 'window.biorhythmPage.keyboardUp', Boolean, { what: 'the keyboard up' });
        await sleep(100);
        const up = await evaluate(client, layout);
        await screenshot(`phone-${size.width}x${size.height}-keyboard`);
        assert.ok(up.scrollWidth <= up.width, `with the keyboard up the page is ${up.scrollWidth} px wide`);
        for (const name of needed) {
          const key = up.keys.find((k) => k.name === name);
          assert.ok(key && key.top >= 0 && key.bottom <= up.height && key.seen,
            `${name} is not visible above the keyboard: ${JSON.stringify(key)} in ${up.height}`);
        }
        assert.ok(up.screen.top >= -1 && up.screen.height >= 120,
          `the screen is ${JSON.stringify(up.screen)}`);
        // Every control shown with the keyboard down can be reached with it up, whole and under
        // nothing, the keyboard kept up: found by scrolling, or behind a fold tapped open.
        // Those of the PC's own part of the page stay with the screen and the keys above.
        let opened = null;
        for (const control of wanted) {
          // The fold opened last closed again before going elsewhere, as a person does.
          if (opened && !(await evaluate(client, `document.getElementById('${opened.controls}')
            .contains(document.querySelector('[data-control="${control.index}"]'))`))) {
            await touch(opened);
            opened = null;
          }
          let seen = await evaluate(client, brought(control.index));
          if (!seen.shown) {
            const fold = await evaluate(client, foldOf(control.index));
            assert.ok(fold, `${control.name} is hidden with the keyboard up, behind no fold`);
            await touch(fold);
            opened = fold;
            await sleep(100);
            seen = await evaluate(client, brought(control.index));
            await screenshot(`phone-${size.width}x${size.height}-keyboard-unfolded`);
          }
          assert.ok(seen.shown && seen.whole && seen.uncovered,
            `${control.name} cannot be seen whole above the keyboard: ${JSON.stringify(seen)}`);
          const inMonitor = await evaluate(client, `document.getElementById('monitor')
            .contains(document.querySelector('[data-control="${control.index}"]'))`);
          if (inMonitor) {
            const now = await evaluate(client, layout);
            for (const name of needed) {
              const key = now.keys.find((k) => k.name === name);
              assert.ok(key && key.top >= 0 && key.bottom <= now.height && key.seen,
                `${name} is not visible with ${control.name}: ${JSON.stringify(key)}`);
            }
            assert.ok(now.screen.top >= -1 && now.screen.height >= 120,
              `with ${control.name} the screen is ${JSON.stringify(now.screen)}`);
          }
          assert.equal(await evaluate(client, 'document.activeElement.id'), 'typing',
            `reaching ${control.name} took the keyboard down`);
          assert.ok(await evaluate(client, 'window.biorhythmPage.keyboardUp'));
        }
        await screenshot(`phone-${size.width}x${size.height}-keyboard-reached`);
        // A tap on the screen folds what was unfolded; the page is back where it was.
        await evaluate(client, "document.getElementById('monitor').scrollIntoView()");
        await sleep(100);
        await tapScreen();
        const back = await evaluate(client, layout);
        for (const name of needed) {
          const key = back.keys.find((k) => k.name === name);
          assert.ok(key && key.seen, `${name} is hidden after the controls: ${JSON.stringify(key)}`);
        }
        // The pad still types with the keyboard up: → moves to the birth day.
        await tapPad('Right');
        await settle('the move');
        assert.equal(await evaluate(client, "document.activeElement.id"), 'typing');
        await emulate(metrics);
      });
    }

    await t.test('a chart on its side takes the height; upright, a tap shows it full screen',
      async () => {
        await emulate({ ...phoneUpright, width: 640, height: 360 });
        await load();
        await typeRequest();
        await tapPad('Enter');
        await waitFor(client, "document.body.dataset.screen === 'chart'", Boolean, { what: 'the chart' });
        await settle('the chart');
        const box = await evaluate(client, `(() => { const r = document.getElementById('screen')
          .getBoundingClientRect(); return { top: r.top, bottom: r.bottom, height: r.height,
          width: document.documentElement.scrollWidth }; })()`);
        await screenshot('phone-chart-640x360');
        assert.ok(box.height >= 340 && box.bottom <= 360, `the chart is ${JSON.stringify(box)}`);
        assert.ok(box.width <= 640, 'the page scrolls sideways');
        const keys = await evaluate(client, `[...document.querySelectorAll('#pad button')]
          .filter((b) => b.offsetParent).map((b) => b.getAttribute('aria-label') || b.textContent)`);
        assert.deepEqual(keys.sort(), ['Esc', 'F1', 'Space']);
        await emulate(phoneUpright);
        await screenshot('phone-chart-upright');
        const centre = await evaluate(client, `(() => { const r = document.getElementById('screen')
          .getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
        await client.Input.synthesizeTapGesture({ ...centre, gestureSourceType: 'touch' });
        await waitFor(client, "document.fullscreenElement && document.fullscreenElement.id", Boolean,
          { what: 'full screen' });
        await sleep(200);
        await screenshot('phone-chart-full-screen');
        assert.notEqual(await evaluate(client, 'document.activeElement.id'), 'typing',
          'the tap opened the keyboard over the chart');
        // (Headless Chromium refuses tap gestures in full screen; touch events it takes.)
        const space = await padKeyBox('Space');
        await client.Input.dispatchTouchEvent({ type: 'touchStart',
          touchPoints: [{ x: (space.left + space.right) / 2, y: (space.top + space.bottom) / 2 }] });
        await client.Input.dispatchTouchEvent({ type: 'touchEnd', touchPoints: [] });
        await waitFor(client, '!document.fullscreenElement', Boolean, { what: 'full screen left' });
        await settle('the form');
      });

    await t.test('a run the full storage cannot keep is said under the screen, with its download',
      async () => {
        // A browser of its own: the quota is the origin's from the start.
        await browser.close();
        await start();
        const downloadDir = join(outDir, 'downloads');
        await mkdir(downloadDir, { recursive: true });
        const downloads = new Map();
        client.Browser.downloadProgress(({ guid, state }) => downloads.set(guid, state === 'completed'));
        await client.Browser.setDownloadBehavior({ behavior: 'allowAndName', downloadPath: downloadDir,
          eventsEnabled: true });
        await client.Storage.overrideQuotaForOrigin({ origin, quotaSize: 2000 });
        await load();
        assert.equal(await evaluate(client, "document.getElementById('not-kept').hidden"), true);
        await typeRequest();
        await tapPad('Enter');
        await waitFor(client, "!document.getElementById('not-kept').hidden", Boolean,
          { what: 'the run said not kept' });
        const note = await evaluate(client, `(() => { const n = document.getElementById('not-kept');
          const r = n.getBoundingClientRect();
          return { text: n.textContent.replace(/\\s+/g, ' ').trim(), role: n.getAttribute('role'),
            top: r.top, bottom: r.bottom, height: innerHeight,
            runsNote: document.getElementById('runs-note').textContent };
          })()`);
        assert.match(note.text, /could not be kept in this browser \(.*quota.*\)/i, note.text);
        assert.doesNotMatch(note.text, /null/);
        assert.equal(note.role, 'alert', 'not announced');
        assert.ok(note.top >= 0 && note.bottom <= note.height, `the note is at ${note.top}-${note.bottom}`);
        assert.doesNotMatch(note.runsNote, /until you delete them/, 'the note says the run is kept');
        await screenshot('phone-not-kept');
        const box = await evaluate(client, `(() => { const r = document.getElementById('not-kept-download')
          .getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
        const before = new Set(downloads.keys());
        // Touch events, which the browser follows with the click that presses the button.
        await client.Input.dispatchTouchEvent({ type: 'touchStart', touchPoints: [box] });
        await client.Input.dispatchTouchEvent({ type: 'touchEnd', touchPoints: [] });
        const saved = await waitFor(client, 'true', () => [...downloads]
          .some(([guid, done]) => done && !before.has(guid)), { what: 'the download' })
          .then(() => [...downloads].find(([guid, done]) => done && !before.has(guid))[0]);
        assert.deepEqual(await readFile(join(downloadDir, saved)),
          await readFile(join(goldenDir, 'report', 'worked_example.tab')));
        await client.Storage.overrideQuotaForOrigin({ origin });
      });
  } finally {
    await browser.close();
    server.closeAllConnections();
    await new Promise((done) => server.close(done));
  }
});
