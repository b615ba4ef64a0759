// bio.tab: this run's file, shown as the program writes it, and the files of earlier runs kept
// in the browser's IndexedDB.
import { byId, cp866, say, stats, tr } from './shared.js';
import { focusScreen } from './typing.js';

export const downloadButton = byId('download');
const resultView = byId('result-view');
const runsList = byId('runs');
const runsNote = byId('runs-note');
const notKeptNote = byId('not-kept');
const notKeptText = byId('not-kept-text');
const deletedNote = byId('deleted');
const deletedText = byId('deleted-text');
const undoButton = byId('undo');

const resultPath = '/bio.tab';

export let currentRun = null;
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

function whenOf(run) {
  return new Date(run.started).toLocaleString();
}

export async function showEarlierRuns() {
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

// Called at every wait of the program: the host has flushed its streams just before. Whether
// bio.tab was read anew.
export function filesMayHaveChanged() {
  if (!currentRun) return false;
  let info;
  try {
    info = Module.FS.stat(resultPath);
  } catch {
    return false;  // not created yet
  }
  const signature = `${info.size}:${info.mtime.getTime()}`;
  if (signature === resultSignature) return false;
  resultSignature = signature;
  currentRun.bytes = Module.FS.readFile(resultPath);
  stats.resultSize = currentRun.bytes.length;
  resultView.textContent = cp866.decode(currentRun.bytes);
  resultView.scrollTop = resultView.scrollHeight;
  downloadButton.disabled = currentRun.bytes.length === 0;
  // A run that wrote nothing leaves nothing to keep.
  if (currentRun.bytes.length > 0) saveRun(currentRun);
  return true;
}

// A run's key: its start's millisecond, which sorts the runs, and random bits, since two tabs
// may start a run in the same millisecond.
function runKey(started) {
  const bits = crypto.getRandomValues(new Uint32Array(2));
  return `${started.getTime()}-${[...bits].map((n) => n.toString(16).padStart(8, '0')).join('')}`;
}

// A new run's bio.tab, empty until the program writes it.
export function newRunFile() {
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
  resultView.textContent = '';
  downloadButton.disabled = true;
}

// The store of earlier runs, when the browser grants one; the note under them says whether the
// browser may remove them.
export async function openStore() {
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
}
