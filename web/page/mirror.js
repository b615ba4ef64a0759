// The screen in words for a screen reader: the text screen's rows, or the picture's texts,
// what is said as the screen changes, and the chart's numbers as a table.
import { byId, cp866, say, stats, texts } from './shared.js';
import { composeAt } from './typing.js';
import { currentRun } from './storage.js';

const spoken = byId('spoken');
const mirrorLines = byId('mirror-lines');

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

export function showTextScreen(cells) {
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
  composeAt(cursor);
  if (chartShown) {
    chartShown = false;
    showChartNumbers();
  }
  document.body.dataset.screen = 'text';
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

export let chartShown = false;
const chartTable = byId('chart-numbers');
export function showChartNumbers() {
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

export function showPictureTexts(bytes) {
  const lines = bytes.length ? cp866.decode(bytes).split('\n')
    .map((line) => cleanLine(joinSpacedLetters(line))).filter(Boolean) : [];
  shownRows = [];
  shownCursor = -1;
  shownCells = null;
  shownField = null;
  composeAt(-1);
  const chart = lines.length > 0;
  chartShown = chart;
  document.body.dataset.screen = chart ? 'chart' : 'picture';
  showChartNumbers();
  if (!chart) lines.push(say(stats.frames <= 1 ? 'openingPicture' : 'picture'));
  showLines(lines);
  // Our own words where the picture has none, in the page's language.
  if (!chart) mirrorLines.firstChild.lang = document.documentElement.lang;
  if (chart) speak({ en: lines.join(' / ') });
  else speak(lines[0]);
}
