// What every part of the page shares: its own texts in the reader's language, the PC's
// picture, the figures for the tests and the status line.

// Every text the page itself says (the PC's own texts come from the program), in the reader's
// language (translate.js); one with a number is a function of the values. {name} is filled in
// where the text is used.
const { tr, trn } = window.biorhythmText;
export const texts = {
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
export function say(name, values = {}) {
  const text = typeof texts[name] === 'function' ? texts[name](values) : texts[name];
  return text.replace(/\{(\w+)\}/g, (_, key) => String(values[key]));
}
export { tr };

export const byId = (id) => document.getElementById(id);
export const statusLine = byId('status');
export const endedPanel = byId('ended');
export const monitor = byId('monitor');
export const screen = byId('screen');
export const cp866 = new TextDecoder('ibm866');

// The PC's own 640x350 pixels: what the program drew, kept apart from the canvas that shows
// them enlarged, and what "Save picture" saves.
export const picture = document.createElement('canvas');
picture.width = 640;
picture.height = 350;

// Figures for the tests and the benchmark; nothing of the page depends on them.
export const stats = {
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

export function setState(state, text) {
  stats.state = state;
  document.body.dataset.state = state;
  statusLine.textContent = text;
}

export function fail(text) {
  if (stats.state === 'failed') return;
  setState('failed', text);
  endedPanel.hidden = true;
}
