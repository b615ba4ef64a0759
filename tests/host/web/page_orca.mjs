// End to end with a real screen reader: an X server of its own (Xvfb), a D-Bus session, AT-SPI,
// Orca with its debug log taken as its speech, and a windowed Chromium whose accessibility is
// on. A whole request, the help and a refusal, checking what Orca says at each field change.
// Skipped, saying why, where any of these cannot start.
//
// Usage: node tests/host/web/page_orca.mjs <build/web> <folder for its logs>
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import test from 'node:test';
import { fileURLToPath } from 'node:url';

import { skipUnlessReady } from './ready.mjs';

const [siteDir, outDir] = process.argv.slice(2).map((p) => resolve(p));
if (!siteDir || !outDir) {
  console.error('usage: page_orca.mjs <site folder> <folder for its logs>');
  process.exit(2);
}
skipUnlessReady(siteDir);

function skip(reason) {
  console.log(`Skipped: ${reason}`);
  process.exit(77);
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The first step: an X server and a D-Bus session of our own, this script run again inside.
if (!process.env.BIORHYTHM_ORCA_SESSION) {
  const missing = ['Xvfb', 'dbus-run-session', 'orca']
    .filter((tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status !== 0);
  if (!existsSync('/usr/libexec/at-spi-bus-launcher')) missing.push('at-spi-bus-launcher');
  if (missing.length) skip(`the screen reader's test needs ${missing.join(', ')} (Debian: xvfb, dbus, at-spi2-core, orca)`);
  const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x900x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  const display = await new Promise((done) => {
    let text = '';
    const timer = setTimeout(() => done(null), 10000);
    xvfb.stdout.on('data', (data) => {
      text += data;
      if (text.includes('\n')) {
        clearTimeout(timer);
        done(text.trim());
      }
    });
    xvfb.once('exit', () => done(null));
  });
  if (!display) skip('Xvfb did not start');
  const child = spawn('dbus-run-session', ['--', process.execPath, fileURLToPath(import.meta.url),
    ...process.argv.slice(2)], {
    stdio: 'inherit',
    env: { ...process.env, DISPLAY: `:${display}`, BIORHYTHM_ORCA_SESSION: '1',
      // Toolkits load their AT-SPI bridge only when asked to.
      ACCESSIBILITY_ENABLED: '1', GTK_MODULES: 'gail:atk-bridge', NO_AT_BRIDGE: '0',
      // Settings in memory: no dconf service to wait for.
      GSETTINGS_BACKEND: 'memory' },
  });
  const status = await new Promise((done) => child.once('exit', (code) => done(code ?? 1)));
  xvfb.kill();
  process.exit(status);
}

// Inside the session: Orca, then the page.
const { evaluate, launchChromium, pressKey, settlePage, typeText, waitFor } =
  await import('./browser.mjs');
const { serve } = await import('../../../scripts/serve-web.mjs');

await mkdir(outDir, { recursive: true });
const logFile = join(outDir, 'orca-debug.log');
const prefs = await mkdtemp(join(tmpdir(), 'biorhythm-orca-'));
await rm(logFile, { force: true });
// Orca's own settings: no braille display to look for.
await writeFile(join(prefs, 'user-settings.conf'), JSON.stringify({
  general: { enableBraille: false, firstStart: false },
  profiles: { default: { profile: ['Default', 'default'], pronunciations: {}, keybindings: {} } },
  pronunciations: {}, keybindings: {},
}));
// Orca writes its debug log through a buffer of its own, which would hold back what it says
// for many seconds: it is run with text files opened line-buffered instead. It speaks into that
// log alone: without the speech-dispatcher client it finds no synthesizer at once (a
// speech-dispatcher with no voice to start hangs its start).
const lineBuffered = `import builtins, runpy, sys
sys.modules['speechd'] = None
plain = builtins.open
def line_buffered(file, mode='r', *args, **kwargs):
    if 'w' in mode and 'b' not in mode and not args:
        kwargs.setdefault('buffering', 1)
    return plain(file, mode, *args, **kwargs)
builtins.open = line_buffered
sys.argv = ['orca'] + sys.argv[1:]
runpy.run_path('/usr/bin/orca', run_name='__main__')`;
const orca = spawn('/usr/bin/python3', ['-c', lineBuffered, '--replace', '--debug-file', logFile,
  '-u', prefs], { stdio: ['ignore', 'ignore', 'pipe'], detached: true });
let orcaErrors = '';
orca.stderr.on('data', (data) => {
  orcaErrors += data;
});
const orcaExited = new Promise((done) => orca.once('exit', done));

function log() {
  try {
    return readFileSync(logFile, 'utf8');
  } catch {
    return '';
  }
}
// Everything Orca has said since `from` (a length of the log).
function spokenSince(from) {
  // Each line: SPEECH OUTPUT: 'text' and, for some, the voice it was said in.
  return [...log().slice(from).matchAll(/SPEECH OUTPUT: '(.*)'/g)]
    .map((m) => m[1].replace(/'(?: voice=\S+)?\{.*$/, ''));
}

async function stopOrca() {
  try {
    process.kill(-orca.pid, 'SIGTERM');
  } catch {
    // gone already
  }
  await Promise.race([orcaExited, sleep(3000)]);
  try {
    process.kill(-orca.pid, 'SIGKILL');
  } catch {
    // gone
  }
  await rm(prefs, { recursive: true, force: true });
}

// Orca is ready once it listens to the AT-SPI registry.
for (let i = 0; !/ORCA: Starting registry/.test(log()); i += 1) {
  if (i > 150 || orca.exitCode !== null) {
    await stopOrca();
    skip(`Orca did not start:\n${orcaErrors.slice(-2000)}\n${log().slice(-2000)}`);
  }
  await sleep(100);
}


test('a whole request with Orca running', async (t) => {
  const server = await serve(siteDir, 0);
  const origin = `http://127.0.0.1:${server.address().port}`;
  const browser = await launchChromium({
    headless: false, width: 1100, height: 850,
    // An app window: no address bar to hold the focus, the page has it from the start.
    app: true, extraArgs: ['--force-renderer-accessibility', '--window-position=0,0'],
  });
  const { client } = browser;
  const settle = () => settlePage(client, { what: 'the program to wait' });
  // What Orca says after an act, once it has spoken and then been quiet a while. Every act here
  // makes it speak; on a loaded machine its first words may take seconds, so up to 15 s are
  // given for them before the silence counts.
  const saysAfter = async (act) => {
    const from = log().length;
    await act();
    await settle();
    let said = [];
    for (let quiet = 0, i = 0; i < 150; i += 1) {
      await sleep(100);
      const now = spokenSince(from);
      quiet = now.length === said.length ? quiet + 1 : 0;
      said = now;
      if (said.length > 0 && quiet >= 8) break;
    }
    return said;
  };
  const key = (code, name = code) => saysAfter(() => pressKey(client, { code, key: name }));
  try {
    await client.Page.navigate({ url: `${origin}/` });
    await waitFor(client, 'window.biorhythmPage && window.biorhythmPage.frames >= 2', Boolean,
      { what: 'the form' });
    await settle();
    const focused = await saysAfter(() => evaluate(client, "document.getElementById('screen').focus()"));
    // Without AT-SPI reaching Chromium, Orca never hears of the page.
    const reached = await waitFor(client, 'true', () => /Chromium|chromium|biorhythm/.test(log()),
      { timeout: 20000, what: 'Orca to find Chromium' }).then(() => true, () => false);
    if (!reached) {
      t.skip('Orca never heard from Chromium (no AT-SPI bridge in this Chromium)');
      return;
    }
    console.log(`focus on the screen: ${JSON.stringify(focused)}`);

    await t.test('each move between the fields says the field, its part and its value', async () => {
      await typeText(client, 'Jo');
      const moves = [
        ['Your birthday, Day, blank', '12'], ['Your birthday, Month, blank', '4'],
        ['Your birthday, Year, blank', '1961'], ['From, Day, blank', '20'],
        ['From, Month, blank', '2'], ['From, Year, blank', '1992'], ['to, Day, blank', '5'],
        ['to, Month, blank', '3'], ['to, Year, blank', '1992'],
      ];
      for (const [words, part] of moves) {
        const said = await key('ArrowRight');
        assert.ok(said.some((s) => s.includes(words)), `Right: Orca said ${JSON.stringify(said)}, not "${words}"`);
        await typeText(client, part);
      }
      const back = await key('ArrowUp');
      assert.ok(back.some((s) => s.includes('From, Year, 1992')), JSON.stringify(back));
    });

    await t.test('the help is read as its own text, and closing it says the focused field',
      async () => {
        const help = await key('F1');
        const text = help.join(' ');
        assert.match(text, /Cursor control realizes by moving with help/, text);
        assert.match(text, /To continue press <SPASE>/, text);
        assert.doesNotMatch(text, /What is peri|Your birth|B I O/, text);
        const closed = await key('Space', ' ');
        assert.ok(closed.some((s) => s.includes('From, Year, 1992')), JSON.stringify(closed));
        assert.ok(!closed.some((s) => /B I O|B i o/.test(s)), JSON.stringify(closed));
      });

    await t.test('a whole request draws the chart; its numbers are in a table', async () => {
      const chart = await key('Enter');
      assert.ok(chart.some((s) => /To 20\.2\.1992 you live/.test(s)), JSON.stringify(chart));
      const rows = await evaluate(client, "document.querySelectorAll('#chart-numbers tbody tr').length");
      assert.equal(rows, 15);
      const back = await key('Space', ' ');
      assert.ok(back.some((s) => /, (Day|Month|Year), |Your name, /.test(s)), JSON.stringify(back));
    });

    await t.test('a refusal is said, and after it the field that has the focus', async () => {
      // A birthday after the period.
      await pressKey(client, { code: 'ArrowUp', key: 'ArrowUp' });
      await settle();
      for (let i = 0; i < 4; i += 1) await pressKey(client, { code: 'Delete', key: 'Delete' });
      await typeText(client, '1993');
      const refusal = await key('Enter');
      assert.ok(refusal.some((s) => /^The screen shows: You want calculate .* \/ To continue press <SPASE>$/
        .test(s)), JSON.stringify(refusal));
      const closed = await key('Space', ' ');
      assert.ok(closed.some((s) => /^Your name, Jo$|, (Day|Month|Year), /.test(s)), JSON.stringify(closed));
      assert.ok(!closed.some((s) => /B I O R|B i o e/.test(s)), `spelled: ${JSON.stringify(closed)}`);
    });
  } finally {
    await browser.close();
    server.closeAllConnections();
    await new Promise((done) => server.close(done));
    await stopOrca();
  }
});
