#!/usr/bin/env node
// Serves the browser build (build/web) as static files on 127.0.0.1 and prints the address.
// A file's .br or .gz copy beside it is sent instead when the browser accepts that encoding,
// and every response carries an ETag, so that a browser revalidating what it has gets 304.
//
// Usage: scripts/serve-web.mjs [folder, default build/web] [port, default 8080; 0 any free one]
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

// The encodings tried, best first, and the suffix of their copies.
const encodings = [
  { name: 'br', suffix: '.br' },
  { name: 'gzip', suffix: '.gz' },
];

function accepted(header) {
  const names = new Set();
  for (const part of (header || '').split(',')) {
    const [name, ...parameters] = part.trim().toLowerCase().split(';');
    const q = parameters.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) names.add(name);
  }
  return names;
}

// The file to send for a path and an Accept-Encoding: its best copy the browser takes.
async function choose(file, acceptEncoding) {
  const names = accepted(acceptEncoding);
  for (const { name, suffix } of encodings) {
    if (!names.has(name)) continue;
    try {
      const info = await stat(file + suffix);
      if (info.isFile()) return { path: file + suffix, encoding: name, info };
    } catch {
      // no copy in this encoding
    }
  }
  const info = await stat(file);
  if (!info.isFile()) throw new Error('not a file');
  return { path: file, encoding: null, info };
}

// Resolves to the server once it listens; its address() has the port, and bytesSent() what
// it has written to its connections so far (headers and bodies, as they went on the wire).
export function serve(folder, port = 0) {
  const root = resolve(folder);
  const sockets = new Set();
  let bytesOfClosed = 0;
  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    const file = normalize(join(root, path.endsWith('/') ? `${path}index.html` : path));
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const chosen = await choose(file, request.headers['accept-encoding']);
      const etag = `"${chosen.info.size.toString(16)}-${chosen.info.mtimeMs.toString(16)}` +
        `${chosen.encoding ? `-${chosen.encoding}` : ''}"`;
      const headers = {
        'Content-Type': types[extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-cache',
        ETag: etag,
        Vary: 'Accept-Encoding',
      };
      if (chosen.encoding) headers['Content-Encoding'] = chosen.encoding;
      if (request.headers['if-none-match'] === etag) {
        response.writeHead(304, headers).end();
        return;
      }
      const body = await readFile(chosen.path);
      response.writeHead(200, { ...headers, 'Content-Length': body.length });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    }
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.once('close', () => {
      bytesOfClosed += socket.bytesWritten;
      sockets.delete(socket);
    });
  });
  server.bytesSent = () =>
    [...sockets].reduce((sum, socket) => sum + socket.bytesWritten, bytesOfClosed);
  return new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const folder = process.argv[2] || 'build/web';
  const port = Number(process.argv[3] ?? 8080);
  const server = await serve(folder, port);
  console.log(`biorhythm is served at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
}
