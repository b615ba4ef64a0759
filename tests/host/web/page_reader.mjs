// End to end: what the page gives a screen reader, in headless Chromium: the live line at each
// move between the form's fields, when the help and a refusal open and close, and the program's
// texts marked as English in a page shown in Russian.
//
// Usage: node tests/host/web/page_reader.mjs <build/web>
import assert from 'node:assert/strict';
import { resolve } from 'node:path';
import test from 'node:test';

import { serve } from '../../../scripts/serve-web.mjs';
import { skipUnlessReady } from './ready.mjs';

const [siteDir] = process.argv.slice(2).map((p) => resolve(p));
if (!siteDir) {
  console.error('usage: page_reader.mjs <site folder>');
  process.exit(2);
}
skipUnlessReady(siteDir);
const { evaluate, launchChromium, pressKey, settlePage, typeText, waitFor } =
  await import('./browser.mjs');


function settle(client) {
  return settlePage(client, { what: 'the program to wait' });
}

async function opened(language, origin) {
  const browser = await launchChromium({
    extraArgs: [`--lang=${language}`, `--accept-lang=${language}`],
  });
  const { client } = browser;
  await client.Page.navigate({ url: `${origin}/` });
  await waitFor(client, 'window.biorhythmPage && window.biorhythmPage.frames >= 2', Boolean,
    { what: 'the form' });
  await settle(client);
  await evaluate(client, "document.getElementById('screen').focus()");
  return browser;
}

const spoken = "document.getElementById('spoken').textContent";

test('a screen reader follows the form', async (t) => {
  const server = await serve(siteDir, 0);
  const origin = `http://127.0.0.1:${server.address().port}`;
  try {
    await t.test('each move says the field, its part and what it holds', async () => {
      const browser = await opened('en', origin);
      const { client } = browser;
      const key = async (code, name = code) => {
        await pressKey(client, { code, key: name });
        await settle(client);
        return evaluate(client, spoken);
      };
      try {
        assert.match(await evaluate(client, spoken), /^The screen shows: BIORITHMS \/ Bioenergetic \/ state of men \/ Your name: .* \/ Your name, blank$/);
        await typeText(client, 'Jo');
        await settle(client);
        assert.equal(await evaluate(client, spoken), 'Jo', 'typing in a field says what it holds');
        const expected = ['Your birthday, Day, blank', 'Your birthday, Month, blank',
          'Your birthday, Year, blank', 'From, Day, blank', 'From, Month, blank',
          'From, Year, blank', 'to, Day, blank', 'to, Month, blank', 'to, Year, blank'];
        const parts = ['12', '5', '1960', '5', '3', '1992', '20', '2', '1992'];
        for (const [i, words] of expected.entries()) {
          assert.equal(await key('ArrowRight'), words);
          await typeText(client, parts[i]);
        }
        assert.equal(await key('ArrowUp'), 'From, Year, 1992');
        assert.equal(await key('ArrowUp'), 'Your birthday, Year, 1960');
        assert.equal(await key('ArrowLeft'), 'Your birthday, Month, 5');
        assert.equal(await key('ArrowUp'), 'Your name, Jo');
        // The help: its own box, not the form's rows it covers.
        const help = await key('F1');
        assert.match(help, /^The screen shows: Cursor control realizes by moving with help \/ /);
        assert.match(help, / \/ To continue press <SPASE>\.$/);
        assert.doesNotMatch(help, /What is|Your|Day:|rth|eri/, help);
        assert.equal(await key('Space', ' '), 'Your name, Jo', 'closing the help');
        // A refusal (the period ends before it starts), then the field that has the focus.
        const refusal = await key('Enter');
        assert.equal(refusal, 'The screen shows: You want calculate negative time period /' +
          ' To continue press <SPASE>', refusal);
        assert.equal(await key('Space', ' '), 'Your name, Jo', 'closing the refusal');
      } finally {
        await browser.close();
      }
    });

    await t.test('in a page in Russian the program\'s texts are marked English', async () => {
      const browser = await opened('ru', origin);
      const { client } = browser;
      try {
        assert.equal(await evaluate(client, 'document.documentElement.lang'), 'ru');
        const marks = await evaluate(client, `(() => {
          const langOf = (e) => e.closest('[lang]').lang;
          const spokenSpans = [...document.querySelectorAll('#spoken span')];
          return { mirror: langOf(document.querySelector('#mirror-lines p')),
            resultView: langOf(document.getElementById('result-view')),
            table: langOf(document.querySelector('#chart-numbers tbody')),
            spoken: spokenSpans.map((s) => [s.lang, s.textContent.slice(0, 9)]),
            ownWords: langOf(document.getElementById('spoken')) };
        })()`);
        assert.deepEqual(marks.mirror, 'en');
        assert.deepEqual(marks.resultView, 'en');
        assert.deepEqual(marks.table, 'en');
        assert.equal(marks.ownWords, 'ru', 'the page\'s own words are its language');
        assert.ok(marks.spoken.length >= 2 && marks.spoken.every(([lang]) => lang === 'en'),
          JSON.stringify(marks.spoken));
      } finally {
        await browser.close();
      }
    });
  } finally {
    server.closeAllConnections();
    await new Promise((done) => server.close(done));
  }
});
