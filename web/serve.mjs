// A small static server for the browser build: the files at the top of one folder (never below it),
// gzip-compressed when the browser accepts it, with ETags so an unchanged file costs a 304. Used by
// scripts/web and by the browser tests. `node serve.mjs DIR [--port N] [--host H] [--mount /p/=DIR2]`.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import os from 'node:os';
import {fileURLToPath} from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.json': 'application/json',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.script': 'text/plain; charset=utf-8',
  '.txt': 'text/plain; charset=utf-8',
};
const NAME = /^[A-Za-z0-9][A-Za-z0-9._-]*$/;

// Starts serving; resolves to {server, port, stats} where stats counts the bytes sent per path.
export function serve({root, port = 8080, host = '127.0.0.1', mounts = {}}) {
  const cache = new Map();  // file -> {mtime, etag, raw, gz}
  const stats = {bytes: 0, requests: []};
  const load = (file) => {
    const st = fs.statSync(file);
    if (!st.isFile()) return null;
    const hit = cache.get(file);
    if (hit && hit.mtime === st.mtimeMs && hit.size === st.size) return hit;
    const raw = fs.readFileSync(file);
    const entry = {mtime: st.mtimeMs, size: st.size, raw, gz: null, etag: `"${st.size}-${Math.floor(st.mtimeMs)}"`};
    cache.set(file, entry);
    return entry;
  };
  // The page's big files are compressed before the first request, as a real host serves them: done on
  // demand, their compression would be timed as part of the page's first load.
  for (const name of fs.readdirSync(root)) {
    const file = path.join(root, name);
    if (!NAME.test(name) || !TYPES[path.extname(name)] || name.endsWith('.png')) continue;
    try {
      const entry = load(file);
      if (entry && !entry.gz) entry.gz = zlib.gzipSync(entry.raw, {level: 9});
    } catch { /* served (or refused) as usual on request */ }
  }
  const resolve = (urlPath) => {
    let dir = root, rest = urlPath.slice(1);
    for (const [prefix, d] of Object.entries(mounts)) {
      if (urlPath.startsWith(prefix)) { dir = d; rest = urlPath.slice(prefix.length); break; }
    }
    if (rest === '') rest = 'index.html';
    // One level only (no '/', no '..'), and only the page's kinds of file: the build folder also holds
    // libraries and build files.
    return NAME.test(rest) && TYPES[path.extname(rest)] ? path.join(dir, rest) : null;
  };
  const server = http.createServer((req, res) => {
    let urlPath;
    try { urlPath = decodeURIComponent(new URL(req.url, 'http://x').pathname); } catch { urlPath = null; }
    const file = urlPath && resolve(urlPath);
    let entry = null;
    try { entry = file && load(file); } catch { entry = null; }
    if (!entry || (req.method !== 'GET' && req.method !== 'HEAD')) {
      res.writeHead(entry ? 405 : 404, {'Content-Type': 'text/plain'});
      res.end(entry ? 'method not allowed\n' : 'not found\n');
      return;
    }
    const headers = {'Content-Type': TYPES[path.extname(file)],
                     'Cache-Control': 'no-cache', 'ETag': entry.etag, 'Vary': 'Accept-Encoding'};
    if (req.headers['if-none-match'] === entry.etag) {
      res.writeHead(304, headers);
      res.end();
      stats.requests.push({path: urlPath, status: 304, bytes: 0});
      return;
    }
    let body = entry.raw;
    if (/\bgzip\b/.test(req.headers['accept-encoding'] || '') && !file.endsWith('.png')) {
      if (!entry.gz) entry.gz = zlib.gzipSync(entry.raw, {level: 9});
      body = entry.gz;
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
    stats.bytes += body.length;
    stats.requests.push({path: urlPath, status: 200, bytes: body.length});
  });
  return new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, host, () => ok({server, port: server.address().port, stats}));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const argv = process.argv.slice(2);
  let root = null, port = 8080, host = '0.0.0.0';
  const mounts = {};
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === '--port') port = Number(argv[++i]);
    else if (argv[i] === '--host') host = argv[++i];
    else if (argv[i] === '--mount') { const [p, d] = argv[++i].split('='); mounts[p] = path.resolve(d); }
    else root = path.resolve(argv[i]);
  }
  if (!root || !fs.existsSync(path.join(root, 'index.html'))) {
    console.error(`serve: no index.html in ${root}; build the web preset first`);
    process.exit(2);
  }
  const {port: p} = await serve({root, port, host, mounts});
  console.log(`Facedrop is served from ${root}`);
  console.log(`  on this machine:  http://localhost:${p}/`);
  for (const list of Object.values(os.networkInterfaces()))
    for (const a of list || [])
      if (a.family === 'IPv4' && !a.internal && host === '0.0.0.0') console.log(`  on the network:   http://${a.address}:${p}/`);
  console.log('Ctrl+C stops it.');
}
