// The page around biorhythm: loads the program, hands it the keys, the key pad, the system
// keyboard, pastes and the mouse, draws its pictures, says in words what its screen shows, and
// shows and keeps its result file bio.tab.
'use strict';

(() => {
  // Every text the page itself says (the PC's own texts come from the program), in the reader's
  // language (translate.js); one with a number is a function of the values. {name} is filled in
  // where the text is used.
  const { tr, trn } = window.biorhythmText;
  const texts = {
    loading: tr('Loading biorhythm…'),
    ended: tr('The program has ended.'),
    endedWithStatus: tr('The program has ended with exit status {status}.'),
    noWasm: tr('This browser cannot run WebAssembly, which biorhythm needs.'),
    wasmFailed: tr('The program file biorhythm.wasm could not be loaded or started ({what}).'),
    scriptFailed: tr('The program file biorhythm.js could not be loaded.'),
    couldNotStart: tr('biorhythm could not start: {what}'),
    stopped: tr('biorhythm stopped: {what}'),
    notKept: tr("This run's bio.tab could not be kept in this browser ({error}): download it " +
      'before you leave the page.'),
    noReason: tr('the browser gave no reason'),
    keptUntilDeleted: tr('Each run starts by emptying bio.tab; the page keeps the files of ' +
      'earlier runs in this browser until you delete them.'),
    keptWhileRoom: tr('Each run starts by emptying bio.tab; the page keeps the files of earlier ' +
      'runs in this browser while it has room, but the browser may remove them to make room: ' +
      'download those you need.'),
    downloadRun: tr('Download the bio.tab of the run of {when}'),
    deleteRun: tr('Delete the run of {when}'),
    runsUnreadable: tr('The earlier runs could not be read: {error}'),
    noDatabase: tr('Earlier runs cannot be kept in this browser ({error}); ' +
      'download bio.tab before you leave the page.'),
    runSize: ({ size }) => trn(' ({size} byte)', ' ({size} bytes)', size),
    download: tr('Download'),
    delete: tr('Delete'),
    deleted: tr('The run of {when} was deleted.'),
    fullScreen: tr('Full screen'),
    leaveFullScreen: tr('Leave full screen'),
    openingPicture: tr('The opening picture of biorhythm.'),
    picture: tr('A picture without texts.'),
    screenChanged: tr('The screen shows: {text}'),
    blank: tr('blank'),
  };
  function say(name, values = {}) {
    const text = typeof texts[name] === 'function' ? texts[name](values) : texts[name];
    return text.replace(/\{(\w+)\}/g, (_, key) => String(values[key]));
  }

  const byId = (id) => document.getElementById(id);
  const pc = byId('pc');
  const monitor = byId('monitor');
  const screen = byId('screen');
  const typing = byId('typing');
  const spoken = byId('spoken');
  const statusLine = byId('status');
  const endedPanel = byId('ended');
  const newRunButton = byId('new-run');
  const outputView = byId('output');
  const downloadButton = byId('download');
  const savePictureButton = byId('save-picture');
  const fullScreenButton = byId('full-screen');
  const padToggle = byId('pad-toggle');
  const pad = byId('pad');
  const resultView = byId('result-view');
  const runsList = byId('runs');
  const runsNote = byId('runs-note');
  const notKeptNote = byId('not-kept');
  const notKeptText = byId('not-kept-text');
  const notKeptDownload = byId('not-kept-download');
  const deletedNote = byId('deleted');
  const deletedText = byId('deleted-text');
  const undoButton = byId('undo');
  const mirrorLines = byId('mirror-lines');

  const resultPath = '/bio.tab';
  const cp866 = new TextDecoder('ibm866');

  // The PC's own 640x350 pixels: what the program drew, kept apart from the canvas that shows
  // them enlarged, and what "Save picture" saves.
  const picture = document.createElement('canvas');
  picture.width = 640;
  picture.height = 350;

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
    mirrorUpdates: 0,
    picture,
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
  // host's own feed does, so that nothing grows without bound (a long paste among it).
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

  function pushKey(code, key, modifiers) {
    // A word the system keyboard is still composing belongs where the focus is now: it is
    // typed before any key that could move the focus or submit the form.
    if (typing.value) takeTyped();
    stats.lastKeyAt = performance.now();
    push({ kind: kinds.key, code, key, modifiers });
  }

  // Characters as the PC's keys, one after another (the program drops those its code page
  // lacks). Only the first line: a line end would be Enter, which submits the form.
  function typeCharacters(text) {
    const line = text.split(/\r\n|\r|\n/, 1)[0];
    for (const character of line) {
      if (character >= ' ') pushKey('', character, 0);
    }
  }

  const modifierCodes = new Set([
    'ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight',
    'MetaLeft', 'MetaRight', 'CapsLock', 'NumLock', 'ScrollLock', 'OSLeft', 'OSRight',
  ]);

  // The keys the program reads: its named keys, the Ctrl keys its editors move with, and
  // characters typed into its fields. Everything else (Tab, F5, Ctrl+F, ...) is the browser's.
  const programKeys = new Set([
    'Escape', 'F1', 'Enter', 'Backspace', 'Delete', 'ArrowLeft', 'ArrowRight', 'ArrowUp',
    'ArrowDown',
  ]);
  const programCtrlKeys = new Set(['ArrowLeft', 'ArrowRight', 'Home', 'End']);
  function programKey(e) {
    if (e.metaKey || e.isComposing || e.keyCode === 229) return false;
    const altGraph = e.getModifierState && e.getModifierState('AltGraph');
    if (e.altKey && !altGraph) return false;
    if (e.ctrlKey && !altGraph) return programCtrlKeys.has(e.key);
    return programKeys.has(e.key) || [...e.key].length === 1;
  }

  pc.addEventListener('keydown', (e) => {
    if (modifierCodes.has(e.code)) {
      if (e.code in shiftsDown) shiftsDown[e.code] = true;
      push({ kind: kinds.modifiers, modifiers: modifiersOf(e) });
      return;
    }
    if (!programKey(e)) return;
    e.preventDefault();
    pushKey(e.code, e.key, modifiersOf(e));
  });
  pc.addEventListener('keyup', (e) => {
    if (!modifierCodes.has(e.code)) return;
    if (e.code in shiftsDown) shiftsDown[e.code] = false;
    push({ kind: kinds.modifiers, modifiers: modifiersOf(e) });
  });
  pc.addEventListener('focusout', (e) => {
    if (pc.contains(e.relatedTarget)) return;
    shiftsDown.ShiftLeft = shiftsDown.ShiftRight = false;
    push({ kind: kinds.modifiers, modifiers: 0 });
  });

  // The system keyboard (a phone's, an IME) types into the hidden input: what it typed goes to
  // the program as characters, and the input is emptied again. A word being composed stays in
  // the input, shown over the field's cursor as it grows, until the composition ends or a key
  // the program takes comes first (pushKey); emptying the input then ends the composition, and
  // what the keyboard says of it afterwards is not typed twice.
  const composing = byId('composing');
  let cursorCell = -1;
  function showComposing() {
    const text = typing.value;
    composing.hidden = !text || cursorCell < 0;
    if (composing.hidden) return;
    composing.textContent = text;
    composing.style.left = `${((cursorCell % 80) * 100) / 80}%`;
    composing.style.top = `${(Math.floor(cursorCell / 80) * 100) / 25}%`;
  }
  function takeTyped() {
    const text = typing.value;
    typing.value = '';
    composing.hidden = true;
    typeCharacters(text);
  }
  typing.addEventListener('beforeinput', (e) => {
    if (e.isComposing) return;
    const named = {
      deleteContentBackward: 'Backspace', deleteContentForward: 'Delete',
      insertLineBreak: 'Enter', insertParagraph: 'Enter',
    }[e.inputType];
    if (!named) return;
    e.preventDefault();
    pushKey(named, named, 0);
  });
  typing.addEventListener('input', (e) => {
    if (e.isComposing) showComposing();
    else takeTyped();
  });
  typing.addEventListener('compositionend', takeTyped);
  typing.addEventListener('focus', () => {
    pc.classList.add('typing');
    fitToKeyboard();
  });
  typing.addEventListener('blur', () => {
    pc.classList.remove('typing');
    fitToKeyboard();
  });

  // The system keyboard covers the lower part of the page: the layout viewport shrinks under it
  // (interactive-widget=resizes-content) or only the visual one does. Either way the visible
  // height is less than the tallest seen at this width; while it is, and the hidden input has
  // the focus, the page keeps the key pad just above the keyboard and the screen above the pad
  // (page.css, body.keyboard-up).
  const tallestAt = new Map();
  function fitToKeyboard() {
    const view = window.visualViewport;
    const visible = view ? view.height : innerHeight;
    const tallest = Math.max(tallestAt.get(innerWidth) || 0, innerHeight);
    tallestAt.set(innerWidth, tallest);
    const up = document.activeElement === typing && tallest - visible > 80;
    const root = document.documentElement.style;
    root.setProperty('--visible', `${visible}px`);
    root.setProperty('--covered',
      `${Math.max(0, innerHeight - visible - (view ? view.offsetTop : 0))}px`);
    if (up !== document.body.classList.contains('keyboard-up')) {
      document.body.classList.toggle('keyboard-up', up);
    }
    stats.keyboardUp = up;
    if (up) window.scrollTo(0, window.scrollY + monitor.getBoundingClientRect().top);
  }
  if (window.visualViewport) {
    visualViewport.addEventListener('resize', fitToKeyboard);
    visualViewport.addEventListener('scroll', fitToKeyboard);
  }
  window.addEventListener('resize', fitToKeyboard);

  // A paste (Ctrl+V, a phone's Paste) types its first line.
  pc.addEventListener('paste', (e) => {
    e.preventDefault();
    typeCharacters(e.clipboardData ? e.clipboardData.getData('text/plain') : '');
  });

  // The key pad: each button is the PC key it names. A finger's press counts when it lifts
  // (not a drag or a scroll, which cancel it) without waiting for a click; the click that may
  // follow is that same press. The keyboard and the mouse press it by its click. A press keeps
  // the focus where it was, so that the system keyboard stays open.
  const sameTouchClickMs = 1000;
  let lastTouched = { button: null, at: 0 };
  function pressPadKey(button) {
    const { key } = button.dataset;
    pushKey(button.dataset.code || key, key, 'ctrl' in button.dataset ? modifierBits.ctrl : 0);
  }
  pad.addEventListener('mousedown', (e) => {
    if (e.target.closest('button')) e.preventDefault();
  });
  pad.addEventListener('contextmenu', (e) => e.preventDefault());
  pad.addEventListener('pointerup', (e) => {
    const button = e.target.closest('button');
    if (!button || e.pointerType === 'mouse') return;
    lastTouched = { button, at: performance.now() };
    pressPadKey(button);
  });
  pad.addEventListener('click', (e) => {
    const button = e.target.closest('button');
    if (!button) return;
    if (lastTouched.button === button && performance.now() - lastTouched.at < sameTouchClickMs) {
      lastTouched = { button: null, at: 0 };
      return;
    }
    pressPadKey(button);
  });
  function showPad(shown) {
    pad.hidden = !shown;
    padToggle.setAttribute('aria-expanded', String(shown));
  }
  padToggle.addEventListener('click', () => showPad(pad.hidden));
  showPad(navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches);

  // Pointer positions in the picture's own 640x350 pixels, whatever size the canvas is shown at.
  function pictureAt(e) {
    const box = screen.getBoundingClientRect();
    return {
      x: ((e.clientX - box.left) * picture.width) / box.width,
      y: ((e.clientY - box.top) * picture.height) / box.height,
    };
  }
  // The mouse is the PC's mouse. A finger or a pen is not: a tap opens the system keyboard.
  let lastPointerType = 'mouse';
  screen.addEventListener('pointermove', (e) => {
    if (e.pointerType !== 'mouse') return;
    const at = pictureAt(e);
    push({ kind: kinds.pointerMove, x: at.x, y: at.y, modifiers: modifiersOf(e) });
  });
  screen.addEventListener('pointerleave', (e) => {
    if (e.pointerType === 'mouse') push({ kind: kinds.pointerLeave });
  });
  screen.addEventListener('pointerdown', (e) => {
    lastPointerType = e.pointerType;
    if (e.pointerType !== 'mouse') return;
    screen.focus();
    if (e.button !== 0) return;
    e.preventDefault();
    if (typing.value) takeTyped();
    const at = pictureAt(e);
    push({ kind: kinds.pointerMove, x: at.x, y: at.y, modifiers: modifiersOf(e) });
    push({ kind: kinds.leftPress, modifiers: modifiersOf(e) });
  });
  // The end of a touch opens the system keyboard (it comes before a click, if one comes). On a
  // chart, which takes no typing, on a phone upright, it shows the chart full screen on its
  // side instead, readable without pinching; the chart's end leaves full screen again.
  let fullScreenForChart = false;
  function chartFullScreen() {
    if (!chartShown || !matchMedia('(orientation: portrait)').matches ||
        !document.fullscreenEnabled || document.fullscreenElement) return false;
    fullScreenForChart = true;
    screen.focus();  // the system keyboard goes down: the chart takes the display
    monitor.requestFullscreen({ navigationUI: 'hide' })
      .then(() => window.screen.orientation && window.screen.orientation.lock &&
        window.screen.orientation.lock('landscape').catch(() => {}))
      .catch(() => {
        fullScreenForChart = false;
      });
    return true;
  }
  function chartEnded() {
    if (!fullScreenForChart) return;
    fullScreenForChart = false;
    if (window.screen.orientation && window.screen.orientation.unlock) {
      try {
        window.screen.orientation.unlock();
      } catch {
        // not locked
      }
    }
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  }
  screen.addEventListener('pointerup', (e) => {
    if (e.pointerType !== 'mouse' && !chartFullScreen()) typing.focus();
  });
  screen.addEventListener('click', () => {
    if (lastPointerType !== 'mouse' && !fullScreenForChart) typing.focus();
  });
  screen.addEventListener('contextmenu', (e) => e.preventDefault());

  function focusScreen() {
    if (document.activeElement !== typing) screen.focus();
  }

  // ---- the picture: the PC's pixels enlarged by whole factors to at least the size shown,
  // then smoothed down to it, so that every stroke keeps one width at any device pixel ratio.

  const pictureContext = picture.getContext('2d', { alpha: false });
  const image = pictureContext.createImageData(picture.width, picture.height);
  const context = screen.getContext('2d', { alpha: false });
  const enlarged = document.createElement('canvas');
  const enlargedContext = enlarged.getContext('2d', { alpha: false });

  // What the screen last showed, to draw anew only the rows that changed. Without a GPU the
  // browser resamples in software, and the whole picture every key was several milliseconds.
  let shown = null;
  let shownWidth = 0;
  let shownHeight = 0;

  // The first and last rows of `now` that differ from `before`; null when none do.
  function changedRows(before, now, rowLength) {
    let top = 0;
    const rows = now.length / rowLength;
    const sameRow = (y) => {
      for (let i = y * rowLength, end = i + rowLength; i < end; i += 1) {
        if (before[i] !== now[i]) return false;
      }
      return true;
    };
    while (top < rows && sameRow(top)) top += 1;
    if (top === rows) return null;
    let bottom = rows - 1;
    while (bottom > top && sameRow(bottom)) bottom -= 1;
    return [top, bottom];
  }

  function show() {
    const { width, height } = screen;
    const kx = Math.ceil(width / picture.width);
    const ky = Math.ceil(height / picture.height);
    const pixels = new Uint32Array(image.data.buffer);
    const whole = !shown || width !== shownWidth || height !== shownHeight;
    const rows = whole ? [0, picture.height - 1] : changedRows(shown, pixels, picture.width);
    if (!rows) return;
    if (whole) shown = new Uint32Array(pixels.length);
    shown.set(pixels);
    shownWidth = width;
    shownHeight = height;
    // The smoothing reads a row either side of the rows drawn.
    const top = Math.max(0, rows[0] - 1);
    const bottom = Math.min(picture.height, rows[1] + 2);
    let source = picture;
    if (kx > 1 || ky > 1) {
      if (enlarged.width !== picture.width * kx || enlarged.height !== picture.height * ky) {
        enlarged.width = picture.width * kx;
        enlarged.height = picture.height * ky;
      }
      enlargedContext.imageSmoothingEnabled = false;
      enlargedContext.drawImage(picture, 0, top, picture.width, bottom - top,
        0, top * ky, enlarged.width, (bottom - top) * ky);
      source = enlarged;
    }
    // Linear smoothing, as the enlargement is less than twice the size shown: each device
    // pixel mixes at most two enlarged pixels a side, as the window's frame does.
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'low';
    const from = Math.floor((rows[0] * height) / picture.height);
    const to = Math.ceil(((rows[1] + 1) * height) / picture.height);
    context.save();
    context.beginPath();
    context.rect(0, from, width, to - from);
    context.clip();
    context.drawImage(source, 0, 0, width, height);
    context.restore();
  }

  function fitToDevicePixels(entry) {
    const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
    const width = box ? box.inlineSize : Math.round(entry.contentRect.width * devicePixelRatio);
    const height = box ? box.blockSize : Math.round(entry.contentRect.height * devicePixelRatio);
    if (width < 1 || height < 1 || (width === screen.width && height === screen.height)) return;
    screen.width = width;
    screen.height = height;
    show();
  }
  if (window.ResizeObserver) {
    const observer = new ResizeObserver((entries) => fitToDevicePixels(entries[0]));
    try {
      observer.observe(screen, { box: 'device-pixel-content-box' });
    } catch {
      observer.observe(screen);
    }
  }

  function draw(rgba, width, height) {
    if (width !== picture.width || height !== picture.height) return;
    image.data.set(rgba);
    pictureContext.putImageData(image, 0, 0);
    show();
    savePictureButton.disabled = false;
    stats.frames += 1;
    stats.lastDrawAt = performance.now();
    if (stats.firstDrawTimes.length < 8) stats.firstDrawTimes.push(stats.lastDrawAt);
    // When the browser next renders a frame, the picture is on its way to the screen.
    requestAnimationFrame(() => {
      stats.lastPaintAt = performance.now();
    });
  }

  function timestamp(date) {
    const two = (n) => String(n).padStart(2, '0');
    return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}-` +
      `${two(date.getHours())}${two(date.getMinutes())}${two(date.getSeconds())}`;
  }

  savePictureButton.addEventListener('click', () => {
    picture.toBlob((blob) => {
      if (blob) download(blob, `biorhythm-${timestamp(new Date())}.png`);
    }, 'image/png');
  });

  // ---- the screen in words: the text screen's rows, or the picture's texts

  // The live line: the page's words in the page's language, the program's ({ en: text }) in
  // English, the language of every text it shows, whatever the page's language.
  function speak(...pieces) {
    spoken.replaceChildren(...pieces.map((piece) => {
      if (typeof piece === 'string') return document.createTextNode(piece);
      const span = document.createElement('span');
      span.lang = 'en';
      span.textContent = piece.en;
      return span;
    }));
  }
  function screenShows(text) {
    const [before, after = ''] = texts.screenChanged.split('{text}');
    return [before, { en: text }, after];
  }

  // The box and shading characters of code page 866 are frames, not words.
  const frames = /[\u2500-\u259f\u25a0]/g;
  const cursorAttribute = 0x6e;
  let shownRows = [];
  let shownCursor = -1;

  function cleanLine(text) {
    return text.replace(/[\u0000-\u001f\u007f]/g, ' ').replace(frames, ' ').replace(/\s+/g, ' ')
      .trim();
  }

  function showLines(lines) {
    const elements = lines.map((line) => {
      const p = document.createElement('p');
      p.textContent = line;
      return p;
    });
    mirrorLines.replaceChildren(...elements);
    stats.mirrorUpdates += 1;
  }

  // What is said as the screen changes: where a field has the focus, that field, its part and
  // what it holds ("Your birthday, Month, 5"), or only what it holds while typing stays in it;
  // where none has (a dialog, the help), the text of the box that opened, read apart from what
  // it covers. The whole screen is said when it first appears.
  const cp866Characters = Array.from({ length: 256 }, (_, i) => cp866.decode(Uint8Array.of(i)));
  // Cells of a field being edited: all in the editing colours, the cursor's cell in its own.
  const editingAttribute = 0x4e;
  let shownCells = null;
  let shownField = null;

  // "B I O R I T H M S" is one word set wide: read as the word, not letter by letter.
  function joinSpacedLetters(text) {
    return text.split(/(\s{2,})/).map((part) => (/^(?:\p{L} )+\p{L}$/u.test(part)
      ? part.replace(/ /g, '') : part)).join('');
  }

  // A row's characters, with a blank where the colours change ("Your name:" and what it holds
  // read apart; the cursor's cell is part of its field), from column `from` to `to`.
  function rowText(cells, row, from = 0, to = 80) {
    let text = '';
    for (let i = row * 80 + from; i < row * 80 + to && i < cells.length; i += 1) {
      const attribute = cells[i] >> 8;
      const before = i > row * 80 + from ? cells[i - 1] >> 8 : attribute;
      if (attribute !== before && attribute !== cursorAttribute && before !== cursorAttribute) {
        text += ' ';
      }
      text += cp866Characters[cells[i] & 0xff];
    }
    return text;
  }

  // The focused field (`rawRows`: the rows' characters alone, a cell each): its row, first and
  // last cell, the label before it on its row, and, for a
  // part of a date whose label repeats on other rows, the date it belongs to (the text before
  // the row's first label, or the label of the nearest row above).
  const labelPattern = /(\p{L}+(?: \p{L}+)*):/gu;
  function fieldAt(cells, cursor, rawRows) {
    const row = Math.floor(cursor / 80);
    const editing = (i) => [editingAttribute, cursorAttribute].includes(cells[i] >> 8);
    let first = cursor;
    let last = cursor;
    while (first % 80 > 0 && editing(first - 1)) first -= 1;
    while ((last + 1) % 80 > 0 && editing(last + 1)) last += 1;
    const value = rawRows[row].slice(first % 80, (last % 80) + 1).trim();
    const before = rawRows[row].slice(0, first % 80);
    const labels = [...before.matchAll(labelPattern)];
    let part = labels.length ? labels[labels.length - 1][1] : '';
    let group = '';
    const repeats = (word) => rawRows.some((text, r) => r !== row && text.includes(`${word}:`));
    const words = part.split(' ');
    const lastWord = words[words.length - 1];
    if (part && repeats(lastWord)) {
      const firstLabel = [...rawRows[row].matchAll(labelPattern)][0];
      const firstWords = firstLabel[1].split(' ');
      group = (rawRows[row].slice(0, firstLabel.index) +
        (repeats(firstWords[firstWords.length - 1]) ? firstWords.slice(0, -1).join(' ') : ''))
        .replace(frames, ' ').trim();
      if (words.length > 1) part = lastWord;
      for (let r = row - 1; !group && r >= 0; r -= 1) {
        const above = [...rawRows[r].matchAll(labelPattern)];
        if (above.length) group = above[0][1];
        else if (rawRows[r].trim()) break;
      }
    }
    return { row, first, last, value, words: [group, part].filter(Boolean).join(', ') };
  }

  // The box that opened, as the rectangle around every cell whose character changed (its
  // shadow changes only colours), read row by row.
  function changedBox(cells) {
    let top = 25;
    let bottom = -1;
    let left = 80;
    let right = -1;
    for (let i = 0; i < cells.length; i += 1) {
      if (shownCells && (cells[i] & 0xff) === (shownCells[i] & 0xff)) continue;
      const row = Math.floor(i / 80);
      top = Math.min(top, row);
      bottom = Math.max(bottom, row);
      left = Math.min(left, i % 80);
      right = Math.max(right, i % 80);
    }
    const lines = [];
    for (let row = top; row <= bottom; row += 1) {
      const line = cleanLine(joinSpacedLetters(rowText(cells, row, left, right + 1)));
      if (line) lines.push(line);
    }
    return lines;
  }

  function showTextScreen(cells) {
    let cursor = -1;
    const rawRows = [];
    for (let row = 0; row * 80 < cells.length; row += 1) {
      for (let i = row * 80; i < row * 80 + 80 && i < cells.length; i += 1) {
        if (cells[i] >> 8 === cursorAttribute && cursor < 0) cursor = i;
      }
      let plain = '';
      for (let i = row * 80; i < row * 80 + 80 && i < cells.length; i += 1) {
        plain += cp866Characters[cells[i] & 0xff];
      }
      rawRows.push(plain);
    }
    const rows = rawRows.map((text, row) => cleanLine(joinSpacedLetters(rowText(cells, row))));
    const changed = rows.filter((text, row) => text !== shownRows[row] && text);
    const field = cursor < 0 ? null : fieldAt(cells, cursor, rawRows);
    const value = (f) => (f.value ? { en: f.value } : say('blank'));
    const where = (f) => [{ en: f.words }, ', ', value(f)];
    if (changed.length && !shownRows.length) {
      // A screen of its own, after a picture: all of it, then where the focus is.
      speak(...screenShows(rows.filter(Boolean).join(' / ')), ...(field ? [' / ', ...where(field)] : []));
    } else if (field && (changed.length || cursor !== shownCursor)) {
      const same = shownField && shownField.row === field.row && shownField.first === field.first;
      if (same && changed.length <= 2) speak(value(field));
      else speak(...where(field));
    } else if (changed.length) {
      speak(...screenShows(changedBox(cells).join(' / ')));
    }
    shownRows = rows;
    shownCursor = cursor;
    shownCells = cells;
    shownField = field;
    cursorCell = cursor;
    showComposing();
    if (chartShown) {
      chartShown = false;
      showChartNumbers();
    }
    document.body.dataset.screen = 'text';
    chartEnded();
    showLines(rows.filter(Boolean));
  }

  // The chart's numbers, day by day, from the last request of bio.tab: its table has a block of
  // four rows a month (the three cycles and the tonus, the month named on the second), a column
  // of five characters a day after the second "│" of each row.
  const monthNames = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August',
    'September', 'October', 'November', 'December'];
  const cycleRows = [['Intel', 'intellectual'], ['Emot', 'emotional'], ['Phys', 'physical'],
    ['Tonus', 'tonus']];
  function chartNumbers(text) {
    const lines = text.split(/\r?\n/);
    let start = -1;
    let year = 0;
    lines.forEach((line, i) => {
      const found = /^\s*TO \d+\.(\d+)\.(\d+) YOU LIVE/.exec(line);
      if (found) {
        start = i;
        year = Number(found[2]);
      }
    });
    if (start < 0) return [];
    const days = [];
    let block = null;
    let lastMonth = -1;
    for (const line of lines.slice(start + 1)) {
      const parts = line.split('\u2502');
      if (parts.length < 3) continue;
      const cycle = cycleRows.find(([prefix]) => parts[1].trim().startsWith(prefix));
      if (!cycle) continue;
      if (cycle[0] === 'Intel') block = { values: {} };
      if (!block) continue;
      const name = parts[0].replace(frames, '').trim();
      if (name) block.month = monthNames.indexOf(name);
      block.values[cycle[1]] = parts[2];
      if (cycle[0] !== 'Tonus' || !(block.month >= 0)) continue;
      if (lastMonth >= 0 && block.month < lastMonth) year += 1;
      lastMonth = block.month;
      for (let day = 1; day <= 31; day += 1) {
        const cell = (key) => (block.values[key] || '').slice(5 * (day - 1), 5 * day).trim();
        if (!cell('intellectual')) continue;
        days.push({ date: `${day} ${monthNames[block.month]} ${year}`,
          ...Object.fromEntries(cycleRows.map(([, key]) => [key, cell(key)])) });
      }
      block = null;
    }
    return days;
  }

  let chartShown = false;
  const chartTable = byId('chart-numbers');
  function showChartNumbers() {
    const days = chartShown && currentRun ? chartNumbers(cp866.decode(currentRun.bytes)) : [];
    chartTable.hidden = days.length === 0;
    const body = chartTable.tBodies[0];
    body.replaceChildren(...days.map((day) => {
      const row = document.createElement('tr');
      const date = document.createElement('th');
      date.scope = 'row';
      date.textContent = day.date;
      row.append(date, ...cycleRows.map(([, key]) => {
        const cell = document.createElement('td');
        cell.textContent = day[key];
        return cell;
      }));
      return row;
    }));
  }

  function showPictureTexts(bytes) {
    const lines = bytes.length ? cp866.decode(bytes).split('\n')
      .map((line) => cleanLine(joinSpacedLetters(line))).filter(Boolean) : [];
    shownRows = [];
    shownCursor = -1;
    shownCells = null;
    shownField = null;
    cursorCell = -1;
    showComposing();
    const chart = lines.length > 0;
    chartShown = chart;
    document.body.dataset.screen = chart ? 'chart' : 'picture';
    if (!chart) chartEnded();
    showChartNumbers();
    if (!chart) lines.push(say(stats.frames <= 1 ? 'openingPicture' : 'picture'));
    showLines(lines);
    // Our own words where the picture has none, in the page's language.
    if (!chart) mirrorLines.firstChild.lang = document.documentElement.lang;
    if (chart) speak({ en: lines.join(' / ') });
    else speak(lines[0]);
  }

  // ---- bio.tab: this run's file, and the files of earlier runs kept in IndexedDB

  let currentRun = null;
  let resultSignature = null;
  let database = null;
  let storeFailed = null;  // why there is no store, when the browser refused one
  let objectUrls = [];
  let lastDeleted = null;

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

  // A run that could not be kept is said beside the screen, where the person is looking, at
  // once to a screen reader, with the download that keeps it; the next good save takes it away.
  function notKept(error) {
    const reason = (error && (error.message || error.name)) || say('noReason');
    notKeptText.textContent = say('notKept', { error: reason });
    notKeptNote.hidden = false;
    runsNote.textContent = notKeptText.textContent;
  }
  notKeptDownload.addEventListener('click', () => {
    if (currentRun) download(currentRun.bytes, 'bio.tab');
  });

  function saveRun(run) {
    if (!database) {
      if (currentRun && currentRun.id === run.id && storeFailed) notKept(storeFailed);
      return Promise.resolve();
    }
    const record = { id: run.id, started: run.started, bytes: run.bytes };
    const size = run.bytes.length;
    return storeRequest('readwrite', (store) => store.put(record))
      .then(() => {
        if (currentRun && currentRun.id === run.id) {
          stats.savedSize = size;
          notKeptNote.hidden = true;
        }
      })
      .catch((error) => {
        if (currentRun && currentRun.id === run.id) notKept(error);
      });
  }

  function download(bytes, name) {
    const blob = bytes instanceof Blob ? bytes : new Blob([bytes], { type: 'application/octet-stream' });
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
  }

  function whenOf(run) {
    return new Date(run.started).toLocaleString();
  }

  async function showEarlierRuns() {
    if (!database) return;
    let runs;
    try {
      runs = await storeRequest('readonly', (store) => store.getAll());
    } catch (error) {
      runsNote.textContent = say('runsUnreadable', { error });
      return;
    }
    objectUrls.forEach((url) => URL.revokeObjectURL(url));
    objectUrls = [];
    runsList.replaceChildren();
    runs
      .filter((run) => !currentRun || run.id !== currentRun.id)
      .sort((a, b) => String(b.id).localeCompare(String(a.id)))
      .forEach((run) => {
        const item = document.createElement('li');
        const when = document.createElement('time');
        when.dateTime = run.started;
        when.textContent = whenOf(run);
        const url = URL.createObjectURL(new Blob([run.bytes], { type: 'application/octet-stream' }));
        objectUrls.push(url);
        const link = document.createElement('a');
        link.href = url;
        link.download = 'bio.tab';
        link.textContent = say('download');
        link.className = 'earlier-download';
        link.setAttribute('aria-label', say('downloadRun', { when: whenOf(run) }));
        const remove = document.createElement('button');
        remove.type = 'button';
        remove.textContent = say('delete');
        remove.setAttribute('aria-label', say('deleteRun', { when: whenOf(run) }));
        remove.addEventListener('click', async () => {
          await storeRequest('readwrite', (store) => store.delete(run.id));
          lastDeleted = run;
          deletedText.textContent = say('deleted', { when: whenOf(run) });
          deletedNote.hidden = false;
          await showEarlierRuns();
          undoButton.focus();
        });
        const actions = document.createElement('span');
        actions.className = 'actions';
        actions.append(link, remove);
        item.append(when, say('runSize', { size: run.bytes.length }), actions);
        runsList.append(item);
      });
  }

  undoButton.addEventListener('click', async () => {
    const run = lastDeleted;
    lastDeleted = null;
    deletedNote.hidden = true;
    if (!run) return;
    await storeRequest('readwrite', (store) => store.put(run));
    await showEarlierRuns();
    focusScreen();
  });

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
    if (chartShown) showChartNumbers();
    // A run that wrote nothing leaves nothing to keep.
    if (currentRun.bytes.length > 0) saveRun(currentRun);
  }

  downloadButton.addEventListener('click', () => {
    if (currentRun) download(currentRun.bytes, 'bio.tab');
  });

  // ---- full screen: the PC and its keys alone

  if (document.fullscreenEnabled && monitor.requestFullscreen) {
    fullScreenButton.hidden = false;
    fullScreenButton.textContent = say('fullScreen');
    fullScreenButton.addEventListener('click', () => {
      if (document.fullscreenElement) document.exitFullscreen();
      else monitor.requestFullscreen().then(focusScreen, () => {});
    });
    document.addEventListener('fullscreenchange', () => {
      fullScreenButton.textContent = say(document.fullscreenElement ? 'leaveFullScreen' : 'fullScreen');
    });
  }

  // ---- runs

  let newRunRequested = null;

  // A run's key: its start's millisecond, which sorts the runs, and random bits, since two tabs
  // may start a run in the same millisecond.
  function runKey(started) {
    const bits = crypto.getRandomValues(new Uint32Array(2));
    return `${started.getTime()}-${[...bits].map((n) => n.toString(16).padStart(8, '0')).join('')}`;
  }

  function runStarted() {
    // The last run's file is kept already; this run's starts when the program creates it, so
    // that the old contents are never taken for the new run's.
    try {
      Module.FS.unlink(resultPath);
    } catch {
      // there was none
    }
    const started = new Date();
    currentRun = { id: runKey(started), started: started.toISOString(), bytes: new Uint8Array() };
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
      showTextScreen,
      showPictureTexts,
      output,
      filesMayHaveChanged,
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
    try {
      database = await openDatabase();
    } catch (error) {
      database = null;
      storeFailed = error;
      runsNote.textContent = say('noDatabase', { error });
    }
    if (database) {
      // Without persistence the browser may empty the store when it runs short of space; the
      // note says which of the two this browser grants.
      let persisted = false;
      try {
        persisted = !!(navigator.storage && navigator.storage.persist &&
          (await navigator.storage.persisted() || await navigator.storage.persist()));
      } catch {
        persisted = false;
      }
      stats.persisted = persisted;
      // Closed by the browser (its data cleared while the page is open): nothing more is kept.
      database.onclose = () => {
        database = null;
        const error = new Error(tr('the browser closed its store'));
        storeFailed = error;
        runsNote.textContent = say('noDatabase', { error: error.message });
        if (currentRun && currentRun.bytes.length) notKept(error);
      };
      runsNote.textContent = say(persisted ? 'keptUntilDeleted' : 'keptWhileRoom');
    }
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
})();
