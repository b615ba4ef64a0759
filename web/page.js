// The page around biorhythm: loads the program and wires the page's parts to the host's side
// of the seam: the keys, the key pad, the system keyboard, pastes and the mouse (typing.js,
// pad.js, screen.js), its pictures (screen.js), what its screen shows in words (mirror.js),
// and its result file bio.tab, shown and kept (storage.js, downloads.js). The build joins them
// into the one page.js the page loads (scripts/bundle-page.py).
import { byId, cp866, endedPanel, fail, say, setState, stats, statusLine } from './page/shared.js';
import { focusScreen, nextEvent, sleep } from './page/typing.js';
import './page/pad.js';
import { chartEnded, draw } from './page/screen.js';
import { chartShown, showChartNumbers, showPictureTexts, showTextScreen } from './page/mirror.js';
import { filesMayHaveChanged, newRunFile, openStore, showEarlierRuns } from './page/storage.js';
import './page/downloads.js';

const newRunButton = byId('new-run');
const outputView = byId('output');

// ---- runs

let newRunRequested = null;

function runStarted() {
  newRunFile();
  stats.exitStatus = null;
  outputView.textContent = '';
  outputView.hidden = true;
  endedPanel.hidden = true;
  setState('running', '');
  showEarlierRuns();
  focusScreen();
}

function runEnded(status) {
  stats.exitStatus = status;
  setState('ended', status === 0 ? say('ended') : say('endedWithStatus', { status }));
  endedPanel.hidden = false;
  newRunButton.focus();
}

newRunButton.addEventListener('click', () => {
  const start = newRunRequested;
  newRunRequested = null;
  if (start) start();
});

// Our own messages come in UTF-8 (a translated one has letters beyond ASCII), the DOS
// program's own in code page 866, which is hardly ever valid UTF-8.
const utf8 = new TextDecoder('utf-8', { fatal: true });
function output(stream, bytes) {
  let text;
  try {
    text = utf8.decode(bytes);
  } catch {
    text = cp866.decode(bytes);
  }
  outputView.textContent += text;
  outputView.hidden = false;
  (stream === 2 ? console.error : console.log)(text);
}

// ---- the host's side of the seam (web_host.cpp calls these)

window.Module = {
  page: {
    nextEvent,
    sleep,
    draw,
    // Where the screen shows no chart, the chart's full screen on a phone ends with it.
    showTextScreen(cells) {
      showTextScreen(cells);
      chartEnded();
    },
    showPictureTexts(bytes) {
      showPictureTexts(bytes);
      if (!chartShown) chartEnded();
    },
    output,
    // The chart's numbers follow bio.tab as the program writes it.
    filesMayHaveChanged() {
      if (filesMayHaveChanged() && chartShown) showChartNumbers();
    },
    // A problem the person must know of while the run goes on (a report not written whole).
    problem(text) {
      statusLine.textContent = text;
    },
    runStarted,
    runEnded,
    newRunRequested() {
      return new Promise((resolve) => {
        newRunRequested = resolve;
      });
    },
  },
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
  onAbort: (what) => fail(stats.state === 'loading' ? say('wasmFailed', { what })
    : say('stopped', { what })),
};

window.addEventListener('error', (e) => {
  if (stats.state === 'loading') fail(say('couldNotStart', { what: e.message }));
});
// While loading, the one thing in flight is the fetch and start of the WebAssembly file.
window.addEventListener('unhandledrejection', (e) => {
  fail(stats.state === 'loading' ? say('wasmFailed', { what: e.reason })
    : say('stopped', { what: e.reason }));
});

// ---- start

async function start() {
  statusLine.textContent = say('loading');
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail(say('noWasm'));
    return;
  }
  await openStore();
  await showEarlierRuns();
  const script = document.createElement('script');
  script.src = 'biorhythm.js';
  script.onerror = () => fail(say('scriptFailed'));
  document.body.appendChild(script);
  // Kept for an offline start next time; a page served from a file or an insecure origin
  // simply goes without.
  if ('serviceWorker' in navigator && window.isSecureContext) {
    navigator.serviceWorker.register('sw.js').catch(() => {});
  }
}

start();
