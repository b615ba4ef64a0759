// The PC's input: the queue the program takes it from at its waits, the keys of the
// keyboard, the system keyboard's typing and compositions, pastes, and the page kept above the
// system keyboard on a phone.
import { byId, monitor, screen, stats } from './shared.js';

const pc = byId('pc');
export const typing = byId('typing');

// ---- input: the program takes it at its next wait, in the order it came.

// Bits as the host reads them (page_modifiers in web_keys.h).
export const modifierBits = {
  leftShift: 1, rightShift: 2, ctrl: 4, alt: 8, capsLock: 16, numLock: 32, scrollLock: 64,
};
// Event kinds as the host reads them (page_events in web_host.cpp).
export const kinds = { key: 1, modifiers: 2, pointerMove: 3, pointerLeave: 4, leftPress: 5 };
// Far more than anyone types while the program is busy; beyond it input is dropped, as the
// host's own feed does, so that nothing grows without bound (a long paste among it).
const queueLimit = 4096;
const queue = [];
let wakeProgram = null;
let wakeTimer = null;
const shiftsDown = { ShiftLeft: false, ShiftRight: false };

export function modifiersOf(e) {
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

export function push(event) {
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

export function pushKey(code, key, modifiers) {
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
// The cell of the focused field's cursor as the screen now shows it (-1: none).
export function composeAt(cell) {
  cursorCell = cell;
  showComposing();
}
export function takeTyped() {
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

// The screen takes the focus, unless the system keyboard's input has it.
export function focusScreen() {
  if (document.activeElement !== typing) screen.focus();
}

// ---- the host's side of the seam: the program's waits

export function nextEvent() {
  const e = queue.shift();
  stats.queued = queue.length;
  return e;
}

export function sleep(timeout) {
  if (queue.length) return Promise.resolve();
  return new Promise((resolve) => {
    wakeProgram = resolve;
    stats.sleeping = true;
    stats.sleepTimeout = timeout >= 0 ? timeout : null;
    if (timeout >= 0) wakeTimer = setTimeout(wake, timeout);
  });
}
