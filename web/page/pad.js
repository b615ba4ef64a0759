// The key pad: the PC's keys that a phone's system keyboard lacks, shown at first on a touch
// screen.
import { byId } from './shared.js';
import { modifierBits, pushKey } from './typing.js';

const padToggle = byId('pad-toggle');
const pad = byId('pad');

// Each button is the PC key it names. A finger's press counts when it lifts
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
