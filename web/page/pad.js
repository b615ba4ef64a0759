// The key pad: the PC's keys that a phone's system keyboard lacks, shown at first on a touch
// screen; with the system keyboard up, the page's toolbar folded behind "More" beside it.
import { byId } from './shared.js';
import { modifierBits, pushKey, typing } from './typing.js';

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

// With the system keyboard up there is no room for the toolbar between the screen and the
// keys (page.css): "More" takes the pad's free place and unfolds it over the screen, clear of
// the keys. A tap on either keeps the focus in the keyboard's input, so that the keyboard
// stays up.
const more = byId('more');
const toolbar = byId('toolbar');
function unfold(shown) {
  more.setAttribute('aria-expanded', String(shown));
  toolbar.classList.toggle('unfolded', shown);
  if (!shown) return;
  // The keys stay in reach: above the pad where it is across the display, else beside "More"
  // on the pad's last row and over the screen (the pad beside the screen, or none); from the
  // top of the display where the keyboard leaves less room.
  const across = !pad.hidden && getComputedStyle(pad).position === 'fixed';
  const key = more.getBoundingClientRect();
  const place = toolbar.style;
  if (across) {
    place.setProperty('--above', `${innerHeight - pad.getBoundingClientRect().top + 4}px`);
    place.removeProperty('--right');
    place.removeProperty('--room');
  } else {
    place.setProperty('--room', `${key.left - 10}px`);
    place.setProperty('--above', `${Math.max(0, innerHeight - key.bottom - 8)}px`);
    place.setProperty('--right', `${innerWidth - key.left + 4}px`);
  }
  const box = toolbar.getBoundingClientRect();
  if (box.top < 0) place.setProperty('--above', `${innerHeight - box.height}px`);
}
more.addEventListener('click', () => unfold(more.getAttribute('aria-expanded') !== 'true'));
for (const part of [more, toolbar]) {
  part.addEventListener('mousedown', (e) => {
    if (document.activeElement === typing && e.target.closest('button')) e.preventDefault();
  });
}
// A choice made, a tap elsewhere, or the keyboard gone down folds it again.
toolbar.addEventListener('click', (e) => {
  if (e.target.closest('button')) unfold(false);
});
document.addEventListener('pointerdown', (e) => {
  if (!more.contains(e.target) && !toolbar.contains(e.target)) unfold(false);
});
typing.addEventListener('blur', () => unfold(false));
window.addEventListener('resize', () => {
  if (!document.body.classList.contains('keyboard-up')) unfold(false);
  else if (toolbar.classList.contains('unfolded')) unfold(true);
});
