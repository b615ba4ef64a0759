// The page around biorhythm: loads the program, hands it the canvas's key and pointer events,
// draws its pictures, and shows and keeps its result file bio.tab.
'use strict';

(() => {
  const { tr, trn, fill } = window.biorhythmText;
  const screen = document.getElementById('screen');
  const statusLine = document.getElementById('status');
  const endedPanel = document.getElementById('ended');
  const newRunButton = document.getElementById('new-run');
  const outputView = document.getElementById('output');
  const downloadButton = document.getElementById('download');
  const resultView = document.getElementById('result-view');
  const runsList = document.getElementById('runs');
  const runsNote = document.getElementById('runs-note');

  const resultPath = '/bio.tab';
  const cp866 = new TextDecoder('ibm866');

  // Figures for the tests and the benchmark; nothing of the page depends on them.
  const stats = {
    state: 'loading',
    frames: 0,
    firstDrawTimes: [],
    lastDrawAt: 0,
    lastPaintAt: 0,
    lastKeyAt: 0,
    sleeping: false,
    sleepTimeout: null,
    wakes: 0,
    queued: 0,
    resultSize: 0,
    savedSize: 0,
    exitStatus: null,
  };
  window.biorhythmPage = stats;

  function setState(state, text) {
    stats.state = state;
    document.body.dataset.state = state;
    statusLine.textContent = text;
  }

  function fail(text) {
    if (stats.state === 'failed') return;
    setState('failed', text);
    endedPanel.hidden = true;
  }

  // ---- input: the program takes it at its next wait, in the order it came.

  // Bits as the host reads them (page_modifiers in web_keys.h).
  const modifierBits = {
    leftShift: 1, rightShift: 2, ctrl: 4, alt: 8, capsLock: 16, numLock: 32, scrollLock: 64,
  };
  // Event kinds as the host reads them (page_events in web_host.cpp).
  const kinds = { key: 1, modifiers: 2, pointerMove: 3, pointerLeave: 4, leftPress: 5 };
  // Far more than anyone types while the program is busy; beyond it input is dropped, as the
  // host's own feed does, so that nothing grows without bound.
  const queueLimit = 4096;
  const queue = [];
  let wakeProgram = null;
  let wakeTimer = null;
  const shiftsDown = { ShiftLeft: false, ShiftRight: false };

  function modifiersOf(e) {
    let m = 0;
    if (e.shiftKey) {
      if (shiftsDown.ShiftLeft) m |= modifierBits.leftShift;
      if (shiftsDown.ShiftRight) m |= modifierBits.rightShift;
      if (!m) m |= modifierBits.leftShift;  // held since before the page had the focus
    }
    if (e.ctrlKey) m |= modifierBits.ctrl;
    if (e.altKey) m |= modifierBits.alt;
    if (e.getModifierState) {
      if (e.getModifierState('CapsLock')) m |= modifierBits.capsLock;
      if (e.getModifierState('NumLock')) m |= modifierBits.numLock;
      if (e.getModifierState('ScrollLock')) m |= modifierBits.scrollLock;
    }
    return m;
  }

  function wake() {
    if (wakeTimer !== null) {
      clearTimeout(wakeTimer);
      wakeTimer = null;
    }
    const resume = wakeProgram;
    wakeProgram = null;
    stats.sleeping = false;
    stats.sleepTimeout = null;
    if (resume) {
      stats.wakes += 1;
      resume();
    }
  }

  function push(event) {
    const last = queue[queue.length - 1];
    if (event.kind === kinds.pointerMove && last && last.kind === kinds.pointerMove) {
      // Positions are absolute: the newest one says all that the older one did.
      queue[queue.length - 1] = event;
    } else if (queue.length < queueLimit) {
      queue.push(event);
    }
    stats.queued = queue.length;
    wake();
  }

  const modifierCodes = new Set([
    'ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight',
    'MetaLeft', 'MetaRight', 'CapsLock', 'NumLock', 'ScrollLock', 'OSLeft', 'OSRight',
  ]);

  // Keys the browser keeps for itself: reload, full screen, developer tools, and the window and
  // tab shortcuts. Everything else on the canvas belongs to the program (F1, the arrows,
  // Backspace, Space, Tab, ...), so the browser does not act on it.
  const browserCtrlCodes = new Set([
    'KeyR', 'KeyW', 'KeyT', 'KeyN', 'KeyL', 'KeyQ', 'Tab', 'PageUp', 'PageDown',
    'Minus', 'Equal', 'Digit0',
  ]);
  function browserKeeps(e) {
    if (e.metaKey) return true;
    if (e.code === 'F5' || e.code === 'F11' || e.code === 'F12') return true;
    if (e.ctrlKey && e.shiftKey && (e.code === 'KeyI' || e.code === 'KeyJ')) return true;
    return e.ctrlKey && !e.altKey && browserCtrlCodes.has(e.code);
  }

  screen.addEventListener('keydown', (e) => {
    if (modifierCodes.has(e.code)) {
      if (e.code in shiftsDown) shiftsDown[e.code] = true;
      push({ kind: kinds.modifiers, modifiers: modifiersOf(e) });
      return;
    }
    if (browserKeeps(e)) return;
    e.preventDefault();
    stats.lastKeyAt = performance.now();
    push({ kind: kinds.key, code: e.code, key: e.key, modifiers: modifiersOf(e) });
  });
  screen.addEventListener('keyup', (e) => {
    if (!modifierCodes.has(e.code)) return;
    if (e.code in shiftsDown) shiftsDown[e.code] = false;
    push({ kind: kinds.modifiers, modifiers: modifiersOf(e) });
  });
  screen.addEventListener('blur', () => {
    shiftsDown.ShiftLeft = shiftsDown.ShiftRight = false;
    push({ kind: kinds.modifiers, modifiers: 0 });
  });

  // Pointer positions in the picture's own 640x350 pixels, whatever size the canvas is shown at.
  function pictureAt(e) {
    const box = screen.getBoundingClientRect();
    return {
      x: ((e.clientX - box.left) * screen.width) / box.width,
      y: ((e.clientY - box.top) * screen.height) / box.height,
    };
  }
  screen.addEventListener('pointermove', (e) => {
    const at = pictureAt(e);
    push({ kind: kinds.pointerMove, x: at.x, y: at.y, modifiers: modifiersOf(e) });
  });
  screen.addEventListener('pointerleave', () => push({ kind: kinds.pointerLeave }));
  screen.addEventListener('pointerdown', (e) => {
    screen.focus();
    if (e.button !== 0) return;
    e.preventDefault();
    const at = pictureAt(e);
    push({ kind: kinds.pointerMove, x: at.x, y: at.y, modifiers: modifiersOf(e) });
    push({ kind: kinds.leftPress, modifiers: modifiersOf(e) });
  });
  screen.addEventListener('contextmenu', (e) => e.preventDefault());

  // ---- the picture

  const context = screen.getContext('2d', { alpha: false });
  const image = context.createImageData(screen.width, screen.height);

  function draw(rgba, width, height) {
    if (width !== screen.width || height !== screen.height) return;
    image.data.set(rgba);
    context.putImageData(image, 0, 0);
    stats.frames += 1;
    stats.lastDrawAt = performance.now();
    if (stats.firstDrawTimes.length < 8) stats.firstDrawTimes.push(stats.lastDrawAt);
    // When the browser next renders a frame, the picture is on its way to the screen.
    requestAnimationFrame(() => {
      stats.lastPaintAt = performance.now();
    });
  }

  // ---- bio.tab: this run's file, and the files of earlier runs kept in IndexedDB

  let currentRun = null;
  let resultSignature = null;
  let database = null;
  let objectUrls = [];

  function openDatabase() {
    return new Promise((resolve, reject) => {
      if (!window.indexedDB) {
        reject(new Error(tr('this browser has no IndexedDB')));
        return;
      }
      const request = indexedDB.open('biorhythm', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('runs', { keyPath: 'id' });
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  function storeRequest(mode, act) {
    return new Promise((resolve, reject) => {
      const transaction = database.transaction('runs', mode);
      const request = act(transaction.objectStore('runs'));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
  }

  function saveRun(run) {
    if (!database) return Promise.resolve();
    const record = { id: run.id, started: run.started, bytes: run.bytes };
    const size = run.bytes.length;
    return storeRequest('readwrite', (store) => store.put(record))
      .then(() => {
        if (currentRun && currentRun.id === run.id) stats.savedSize = size;
      })
      .catch((error) => {
        runsNote.textContent = fill(tr("This run's bio.tab could not be kept in the browser: {error}"), { error });
      });
  }

  function download(bytes, name) {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  async function showEarlierRuns() {
    if (!database) return;
    let runs;
    try {
      runs = await storeRequest('readonly', (store) => store.getAll());
    } catch (error) {
      runsNote.textContent = fill(tr('The earlier runs could not be read: {error}'), { error });
      return;
    }
    objectUrls.forEach((url) => URL.revokeObjectURL(url));
    objectUrls = [];
    runsList.replaceChildren();
    runs
      .filter((run) => !currentRun || run.id !== currentRun.id)
      .sort((a, b) => b.id - a.id)
      .forEach((run) => {
        const item = document.createElement('li');
        const when = document.createElement('time');
        when.dateTime = run.started;
        when.textContent = new Date(run.started).toLocaleString();
        const url = URL.createObjectURL(new Blob([run.bytes], { type: 'application/octet-stream' }));
        objectUrls.push(url);
        const link = document.createElement('a');
        link.href = url;
        link.download = 'bio.tab';
        link.textContent = tr('Download');
        link.className = 'earlier-download';
        link.addEventListener('click', () => setTimeout(() => screen.focus(), 0));
        const remove = document.createElement('button');
        remove.type = 'button';
        remove.textContent = tr('Delete');
        remove.addEventListener('click', async () => {
          await storeRequest('readwrite', (store) => store.delete(run.id));
          await showEarlierRuns();
          screen.focus();
        });
        const actions = document.createElement('span');
        actions.className = 'actions';
        actions.append(link, remove);
        item.append(when, ` ${fill(trn('({n} byte)', '({n} bytes)', run.bytes.length), { n: run.bytes.length })}`, actions);
        runsList.append(item);
      });
  }

  // Called at every wait of the program: the host has flushed its streams just before.
  function filesMayHaveChanged() {
    if (!currentRun) return;
    let info;
    try {
      info = Module.FS.stat(resultPath);
    } catch {
      return;  // not created yet
    }
    const signature = `${info.size}:${info.mtime.getTime()}`;
    if (signature === resultSignature) return;
    resultSignature = signature;
    currentRun.bytes = Module.FS.readFile(resultPath);
    stats.resultSize = currentRun.bytes.length;
    resultView.textContent = cp866.decode(currentRun.bytes);
    resultView.scrollTop = resultView.scrollHeight;
    downloadButton.disabled = currentRun.bytes.length === 0;
    // A run that wrote nothing leaves nothing to keep.
    if (currentRun.bytes.length > 0) saveRun(currentRun);
  }

  downloadButton.addEventListener('click', () => {
    if (currentRun) download(currentRun.bytes, 'bio.tab');
    screen.focus();
  });

  // ---- runs

  let newRunRequested = null;

  function runStarted() {
    // The last run's file is kept already; this run's starts when the program creates it, so
    // that the old contents are never taken for the new run's.
    try {
      Module.FS.unlink(resultPath);
    } catch {
      // there was none
    }
    const started = new Date();
    currentRun = { id: started.getTime(), started: started.toISOString(), bytes: new Uint8Array() };
    resultSignature = null;
    stats.resultSize = 0;
    stats.savedSize = 0;
    stats.exitStatus = null;
    resultView.textContent = '';
    downloadButton.disabled = true;
    outputView.textContent = '';
    outputView.hidden = true;
    endedPanel.hidden = true;
    setState('running', '');
    showEarlierRuns();
    screen.focus();
  }

  function runEnded(status) {
    stats.exitStatus = status;
    setState('ended', status === 0 ? tr('The program has ended.')
      : fill(tr('The program has ended with exit status {status}.'), { status }));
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
      nextEvent() {
        const e = queue.shift();
        stats.queued = queue.length;
        return e;
      },
      sleep(timeout) {
        if (queue.length) return Promise.resolve();
        return new Promise((resolve) => {
          wakeProgram = resolve;
          stats.sleeping = true;
          stats.sleepTimeout = timeout >= 0 ? timeout : null;
          if (timeout >= 0) wakeTimer = setTimeout(wake, timeout);
        });
      },
      draw,
      output,
      filesMayHaveChanged,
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
    onAbort: (what) => fail(stats.state === 'loading'
      ? fill(tr('The program file biorhythm.wasm could not be loaded or started ({what}).'), { what })
      : fill(tr('biorhythm stopped: {what}'), { what })),
  };

  window.addEventListener('error', (e) => {
    if (stats.state === 'loading') fail(fill(tr('biorhythm could not start: {what}'), { what: e.message }));
  });
  // While loading, the one thing in flight is the fetch and start of the WebAssembly file.
  window.addEventListener('unhandledrejection', (e) => {
    fail(stats.state === 'loading'
      ? fill(tr('The program file biorhythm.wasm could not be loaded or started ({what}).'), { what: e.reason })
      : fill(tr('biorhythm stopped: {what}'), { what: e.reason }));
  });

  // ---- start

  async function start() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      fail(tr('This browser cannot run WebAssembly, which biorhythm needs.'));
      return;
    }
    try {
      database = await openDatabase();
    } catch (error) {
      database = null;
      runsNote.textContent = fill(tr('Earlier runs cannot be kept in this browser ({error}); ' +
        'download bio.tab before you leave the page.'), { error });
    }
    await showEarlierRuns();
    const script = document.createElement('script');
    script.src = 'biorhythm.js';
    script.onerror = () => fail(tr('The program file biorhythm.js could not be loaded.'));
    document.body.appendChild(script);
  }

  start();
})();
