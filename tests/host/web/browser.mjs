// Debian's Chromium, headless with a fresh profile, driven over the DevTools protocol: what the
// page's end-to-end test and its benchmark share.
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import CDP from 'chrome-remote-interface';

export const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Starts one Chromium and waits for its DevTools address; a browser that cannot start fails at
// once with its reason, and nothing of it outlives the failure (a helper left running would keep
// the test's process alive until CTest's timeout).
async function startChromium(args, env) {
  // A process group of its own, so that close() ends Chromium's helper processes too: one left
  // behind keeps writing into the profile and keeps this test's process alive.
  const child = spawn(chromiumPath, args, { stdio: ['ignore', 'ignore', 'pipe'], detached: true, env });
  let log = '';
  const exited = new Promise((resolve) => child.once('exit', resolve));
  const endpoint = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`Chromium did not start in 30 s:\n${log}`)), 30000);
    child.stderr.on('data', (data) => {
      log += data;
      const found = /DevTools listening on (ws:\/\/\S+)/.exec(log);
      if (found) {
        clearTimeout(timer);
        resolve(found[1]);
      }
    });
    child.once('error', (error) => {
      clearTimeout(timer);
      reject(error);
    });
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`Chromium (${chromiumPath}) exited with ${code} as it started:\n${log}`));
    });
  }).catch((error) => {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {
      // it has gone already
    }
    child.stderr.destroy();
    throw error;
  });
  return { child, endpoint, exited };
}

// Starts Chromium on about:blank and connects to its page. close() ends both and removes the
// profile. `extraArgs` are Chromium's own switches (--lang=ru, say); `headless: false` opens a
// window on the DISPLAY of `env` (a screen reader's test needs one), `app: true` one without an
// address bar to take the focus.
export async function launchChromium({ width = 1280, height = 800, extraArgs = [], headless = true,
  app = false, env = process.env } = {}) {
  const profile = await mkdtemp(join(tmpdir(), 'biorhythm-chromium-'));
  const args = [
    ...(headless ? ['--headless'] : []), '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-default-apps', '--disable-extensions', '--mute-audio',
    `--user-data-dir=${profile}`, '--remote-debugging-port=0', `--window-size=${width},${height}`,
    ...extraArgs, app ? '--app=about:blank' : 'about:blank',
  ];
  // Chromium's sandbox cannot start as root, nor for a user in a chroot or a container without
  // user namespaces (a fresh Debian root): there, and only there, it runs without it, since the
  // browser opens nothing but this build's own page.
  const asRoot = process.getuid && process.getuid() === 0;
  const removeProfile = () =>
    rm(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }).catch(() => {});
  let started;
  try {
    started = await startChromium(asRoot ? ['--no-sandbox', ...args] : args, env);
  } catch (error) {
    if (asRoot || !/sandbox/i.test(error.message)) {
      await removeProfile();
      throw error;
    }
    process.stderr.write('Chromium has no usable sandbox here: started without it\n');
    started = await startChromium(['--no-sandbox', ...args], env).catch(async (again) => {
      await removeProfile();
      throw again;
    });
  }
  const { child, endpoint, exited } = started;
  const port = Number(new URL(endpoint).port);
  const client = await CDP({ port, target: (targets) => targets.find((t) => t.type === 'page') });
  await Promise.all([client.Page.enable(), client.Runtime.enable()]);
  return {
    client,
    pid: child.pid,
    async close() {
      await client.close().catch(() => {});
      const signalGroup = (signal) => {
        try {
          process.kill(-child.pid, signal);
        } catch {
          // the group has gone already
        }
      };
      signalGroup('SIGTERM');
      await Promise.race([exited, sleep(5000)]);
      signalGroup('SIGKILL');
      child.stderr.destroy();
      // A helper may still be finishing a write as the profile goes: try again a few times, and
      // never fail the test over a temporary folder.
      await rm(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }).catch(
        (error) => console.error(`could not remove ${profile}: ${error.message}`));
    },
  };
}

// The value of an expression in the page (awaited when it is a promise).
export async function evaluate(client, expression) {
  const { result, exceptionDetails } = await client.Runtime.evaluate({
    expression,
    awaitPromise: true,
    returnByValue: true,
  });
  if (exceptionDetails) {
    throw new Error(`${expression}: ${exceptionDetails.exception?.description || exceptionDetails.text}`);
  }
  return result.value;
}

// Polls until `predicate(value of expression)` holds; the value it held.
export async function waitFor(client, expression, predicate = Boolean, { timeout = 15000, what } = {}) {
  const start = Date.now();
  let value;
  for (;;) {
    value = await evaluate(client, expression);
    if (predicate(value)) return value;
    if (Date.now() - start > timeout) {
      throw new Error(`timed out waiting for ${what || expression}; last value ${JSON.stringify(value)}`);
    }
    await sleep(20);
  }
}

// DevTools' modifier bits.
const cdpModifiers = { alt: 1, ctrl: 2, meta: 4, shift: 8 };

// Key events as the keyboard sends them: `code` is the key's position, `key` what the layout
// gives (a character or a key name).
// The Windows key codes Blink's own handling goes by (Tab moves the focus, Enter presses a
// button) for the named keys the tests press.
const virtualKeyCodes = { Backspace: 8, Tab: 9, Enter: 13, Escape: 27, ' ': 32, ArrowLeft: 37,
  ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, Delete: 46, F1: 112 };

export async function pressKey(client, { code, key, shift = false, ctrl = false, alt = false }) {
  const modifiers = (shift ? cdpModifiers.shift : 0) | (ctrl ? cdpModifiers.ctrl : 0) |
    (alt ? cdpModifiers.alt : 0);
  let text = [...key].length === 1 && !ctrl && !alt ? key : undefined;
  if (key === 'Enter' && !ctrl && !alt) text = '\r';
  const windowsVirtualKeyCode = virtualKeyCodes[key];
  await client.Input.dispatchKeyEvent({
    type: text ? 'keyDown' : 'rawKeyDown', code, key, text, unmodifiedText: text, modifiers,
    windowsVirtualKeyCode,
  });
  await client.Input.dispatchKeyEvent({ type: 'keyUp', code, key, modifiers, windowsVirtualKeyCode });
}

// The KeyboardEvent.code of the key that types a character on a US layout, or on a Russian
// one for Cyrillic letters.
const usShifted = { '!': 'Digit1', '@': 'Digit2', '#': 'Digit3', '$': 'Digit4', '%': 'Digit5',
  '^': 'Digit6', '&': 'Digit7', '*': 'Digit8', '(': 'Digit9', ')': 'Digit0', _: 'Minus',
  '+': 'Equal', '{': 'BracketLeft', '}': 'BracketRight', ':': 'Semicolon', '"': 'Quote',
  '<': 'Comma', '>': 'Period', '?': 'Slash', '|': 'Backslash', '~': 'Backquote' };
const usPlain = { '-': 'Minus', '=': 'Equal', '[': 'BracketLeft', ']': 'BracketRight',
  ';': 'Semicolon', "'": 'Quote', ',': 'Comma', '.': 'Period', '/': 'Slash', '\\': 'Backslash',
  '`': 'Backquote', ' ': 'Space' };
// The Russian (ЙЦУКЕН) layout: the US character on the key of each letter а..я.
const russianLetters = 'абвгдежзийклмнопрстуфхцчшщъыьэюя';
const russianOnUs = "f,dult;pbqrkvyjghcnea[wxio]sm'.z";

function usCode(character) {
  if (/^[a-z]$/.test(character)) return `Key${character.toUpperCase()}`;
  return usPlain[character];
}

export function keyOfCharacter(character) {
  const lower = character.toLowerCase();
  const upper = character.toUpperCase();
  if (/^[0-9]$/.test(character)) return { code: `Digit${character}`, key: character };
  if (/^[a-z]$/.test(lower)) return { code: usCode(lower), key: character, shift: character === upper };
  if (character in usShifted) return { code: usShifted[character], key: character, shift: true };
  if (character in usPlain) return { code: usPlain[character], key: character };
  if (lower === 'ё') return { code: 'Backquote', key: character, shift: character === upper };
  const at = russianLetters.indexOf(lower);
  if (at >= 0) return { code: usCode(russianOnUs[at]), key: character, shift: character === upper };
  throw new Error(`no key types ${JSON.stringify(character)}`);
}

export async function typeText(client, text) {
  for (const character of text) await pressKey(client, keyOfCharacter(character));
}

// The page is settled when the program sleeps with nothing queued and no deadline but the
// next blink change.
export const settled = `(() => { const p = window.biorhythmPage;
  return !!p && p.sleeping && p.queued === 0 && (p.sleepTimeout === null || p.sleepTimeout <= 267)
    && p.frames; })()`;

// Waits until the program has drawn more than `afterFrames` pictures and settled with the last:
// two looks a little apart that agree, no input in flight and no picture on its way. Returns how
// many pictures it has drawn.
export async function settlePage(client, { afterFrames = 0, what = 'the program to wait for input' } = {}) {
  await waitFor(client, `(${settled}) && window.biorhythmPage.frames > ${afterFrames}`, Boolean,
    { what });
  for (;;) {
    const frames = await evaluate(client, 'window.biorhythmPage.frames');
    await sleep(60);
    if ((await evaluate(client, settled)) &&
        (await evaluate(client, 'window.biorhythmPage.frames')) === frames) {
      return frames;
    }
  }
}
