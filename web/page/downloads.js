// Downloads: this run's bio.tab and the PC's picture as a PNG.
import { byId, picture } from './shared.js';
import { savePictureButton } from './screen.js';
import { currentRun, downloadButton } from './storage.js';

const notKeptDownload = byId('not-kept-download');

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

notKeptDownload.addEventListener('click', () => {
  if (currentRun) download(currentRun.bytes, 'bio.tab');
});

downloadButton.addEventListener('click', () => {
  if (currentRun) download(currentRun.bytes, 'bio.tab');
});
