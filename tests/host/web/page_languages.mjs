// End to end: the page speaks its reader's language. Chromium started with --lang=ru shows the
// page's buttons, headings and notes in Russian, from the catalogue the build made of po/ru.po,
// and says so in <html lang>; with --lang=en in English. The PC's screen, and the screen
// reader's text of it, are the program's own and the same in both.
//
// Usage: node tests/host/web/page_languages.mjs <build/web>
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import test from 'node:test';
import vm from 'node:vm';

import { serve } from '../../../scripts/serve-web.mjs';
import { skipUnlessReady } from './ready.mjs';

const [siteDir] = process.argv.slice(2).map((p) => resolve(p));
if (!siteDir) {
  console.error('usage: page_languages.mjs <site folder>');
  process.exit(2);
}
skipUnlessReady(siteDir);
const { evaluate, launchChromium, waitFor } = await import('./browser.mjs');

// The catalogues as the page reads them.
async function catalogues() {
  const sandbox = { self: {} };
  vm.runInNewContext(await readFile(join(siteDir, 'catalogues.js'), 'utf8'), sandbox);
  return sandbox.self.biorhythmCatalogues;
}

// The texts a reader sees around the PC's screen, and what the screen shows.
const readPage = `(() => {
  const text = (e) => e.textContent.replace(/\\s+/g, ' ').trim();
  const pixels = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 350).data;
  let sum = 0;
  for (let i = 0; i < pixels.length; i += 4) sum = (sum * 31 + pixels[i] + pixels[i + 1] * 7 + pixels[i + 2] * 13) >>> 0;
  return {
    lang: document.documentElement.lang,
    title: document.title,
    // The key pad's keys are named as on the keyboard, in every language.
    buttons: [...document.querySelectorAll('button')]
      .filter((b) => !b.closest('[translate="no"]')).map(text),
    texts: [...document.querySelectorAll('h2, p.note, p.keys, #status')].map(text)
      .concat([getComputedStyle(document.getElementById('result-view'), '::before').content
        .replace(/^"|"$/g, '')]),
    labels: [...document.querySelectorAll('[aria-label]')].map((e) => e.getAttribute('aria-label')),
    screen: sum,
    mirror: [...document.getElementById('mirror-lines').children].map(text),
  };
})()`;

// The page in a browser whose reader reads `language`, its program started. A windowed Chromium
// takes the reader's languages from --lang; a headless one only from --accept-lang, so both are
// given.
async function startedIn(language, origin) {
  const browser = await launchChromium({
    extraArgs: [`--lang=${language}`, `--accept-lang=${language}`],
  });
  try {
    await browser.client.Page.navigate({ url: `${origin}/index.html` });
    await waitFor(browser.client,
      "window.biorhythmPage && window.biorhythmPage.state === 'running'", Boolean,
      { what: 'the program to start' });
    return browser;
  } catch (error) {
    await browser.close();
    throw error;
  }
}

async function pageIn(language, origin) {
  const browser = await startedIn(language, origin);
  try {
    const { client } = browser;
    // The form, after the opening picture's four seconds: the program's own texts.
    await waitFor(client, `window.biorhythmPage.frames >= 2 && window.biorhythmPage.sleeping &&
      window.biorhythmPage.sleepTimeout === null`, Boolean, { what: 'the form', timeout: 20000 });
    return { languages: await evaluate(client, 'navigator.languages'), ...(await evaluate(client, readPage)) };
  } finally {
    await browser.close();
  }
}

// A run whose bio.tab cannot be created (it leads into a folder that is not there): what the
// program says of it.
async function refusalIn(language, origin) {
  // Started: still during the opening picture, before the program creates the file.
  const browser = await startedIn(language, origin);
  try {
    const { client } = browser;
    await evaluate(client, "Module.FS.symlink('/nowhere/bio.tab', '/bio.tab') && true");
    await waitFor(client, "window.biorhythmPage.state === 'ended'", Boolean,
      { what: 'the run to end', timeout: 20000 });
    return await evaluate(client, "document.getElementById('output').textContent");
  } finally {
    await browser.close();
  }
}

test('the program\'s own messages in the page speak the page\'s language', async () => {
  const server = await serve(siteDir, 0);
  const origin = `http://127.0.0.1:${server.address().port}`;
  try {
    const russian = (await catalogues()).ru;
    const problem = 'cannot create "%s": %s';
    for (const [language, pattern] of [['en', problem], ['ru', russian.messages[problem]]]) {
      const said = await refusalIn(language, origin);
      // The file's name in its place; the system's reason after it is the browser's own.
      const [named] = pattern.replace('%s', 'bio.tab').split('%s');
      assert.ok(said.startsWith(`biorhythm: ${named}`), `${language}: ${said}`);
    }
  } finally {
    server.close();
  }
});

test('the page in Russian and in English', async () => {
  const server = await serve(siteDir, 0);
  const origin = `http://127.0.0.1:${server.address().port}`;
  try {
    const russian = (await catalogues()).ru;
    assert.ok(russian, 'no Russian catalogue in catalogues.js');
    const english = await pageIn('en', origin);
    const inRussian = await pageIn('ru', origin);
    assert.equal(english.lang, 'en');
    assert.equal(inRussian.lang, 'ru', `navigator.languages: ${inRussian.languages}`);
    assert.ok(english.buttons.includes('Download bio.tab'), english.buttons.join(' | '));
    assert.equal(inRussian.buttons.length, english.buttons.length);
    english.buttons.forEach((text, i) => {
      assert.ok(russian.messages[text], `no translation of "${text}"`);
      assert.equal(inRussian.buttons[i], russian.messages[text]);
      assert.notEqual(inRussian.buttons[i], text);
    });
    // Headings and notes; a name such as "bio.tab" is the same in both.
    assert.equal(inRussian.texts.length, english.texts.length);
    english.texts.forEach((text, i) => {
      if (text) assert.equal(inRussian.texts[i], russian.messages[text] || text);
    });
    assert.ok(inRussian.texts.some((text, i) => text !== english.texts[i]), 'no note translated');
    english.labels.forEach((label, i) => assert.equal(inRussian.labels[i], russian.messages[label] || label));
    assert.equal(inRussian.screen, english.screen, 'the PC screen differs between the languages');
    // The screen reader's text of the PC's screen is the PC's own, in every language.
    assert.ok(english.mirror.some((line) => line.includes('Your name:')), english.mirror.join(' | '));
    assert.deepEqual(inRussian.mirror, english.mirror);
  } finally {
    server.close();
  }
});
