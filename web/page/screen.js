// The PC's screen: its picture drawn at the device's own pixels, the mouse on it, a tap that
// opens the system keyboard, and full screen (for a chart on a phone upright, on its side).
import { byId, monitor, picture, say, screen, stats } from './shared.js';
import { focusScreen, kinds, modifiersOf, push, takeTyped, typing } from './typing.js';
import { chartShown } from './mirror.js';

export const savePictureButton = byId('save-picture');
const fullScreenButton = byId('full-screen');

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
export function chartEnded() {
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

// ---- the picture: the PC's pixels enlarged by whole factors to at least the size shown,
// then smoothed down to it, so that every stroke keeps one width at any device pixel ratio.

const pictureContext = picture.getContext('2d', { alpha: false });
const image = pictureContext.createImageData(picture.width, picture.height);
const context = screen.getContext('2d', { alpha: false });
const enlarged = document.createElement('canvas');
const enlargedContext = enlarged.getContext('2d', { alpha: false });

// The size the screen was last drawn at: at another size it is drawn anew whole. Otherwise
// only the rows the program changed are drawn again (it says which): without a GPU the
// browser resamples in software, and the whole picture every key was several milliseconds.
let shownWidth = 0;
let shownHeight = 0;

// Draws the picture's rows first..last (all of them when the screen's size changed).
function show(first = 0, last = picture.height - 1) {
  const { width, height } = screen;
  const kx = Math.ceil(width / picture.width);
  const ky = Math.ceil(height / picture.height);
  const rows = width !== shownWidth || height !== shownHeight ? [0, picture.height - 1]
    : [first, last];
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
  // A device row either side too, which may mix a changed row with its neighbour.
  const from = Math.max(0, Math.floor((rows[0] * height) / picture.height) - 1);
  const to = Math.min(height, Math.ceil(((rows[1] + 1) * height) / picture.height) + 1);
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

// The program's picture, of which the rows from `first` (`count` of them, perhaps none) are
// new: `rows` holds their RGBA bytes.
export function draw(rows, width, height, first, count) {
  if (width !== picture.width || height !== picture.height) return;
  if (count > 0) {
    image.data.set(rows, first * width * 4);
    pictureContext.putImageData(image, 0, 0, 0, first, width, count);
    show(first, first + count - 1);
  }
  savePictureButton.disabled = false;
  stats.frames += 1;
  stats.lastDrawAt = performance.now();
  if (stats.firstDrawTimes.length < 8) stats.firstDrawTimes.push(stats.lastDrawAt);
  // When the browser next renders a frame, the picture is on its way to the screen.
  requestAnimationFrame(() => {
    stats.lastPaintAt = performance.now();
  });
}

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
