// The page's search of a big data file against the native program's, row by row:
// in Debian's chromium (headless, speed=max, /NOINTRO) the file is given through
// the page's file chooser and each query typed at the prompt; a row's page time
// runs from Enter to the search-complete pause. The native time is a whole
// headless run of vexwin on the same file with the same query (VEXA_SPEED=max, to
// its closing screen), the fastest of --repeat. The file is made of copies of the
// sample's records, CR LF, to --size-mib, with one record that holds the
// one-match query at its end.
//
// Usage: node bench/search/page_search.mjs SITE VEXWIN [--data FILE] [--size-mib N]
//          [--repeat N] [--rows a,b]
//   SITE    the web build's site folder (build/web/site)
//   VEXWIN  the native vexwin (build/release/finder/vexwin)
// The browser driver is the web test's (npm ci in tests/web first).
import {execFile} from 'node:child_process';
import fs from 'node:fs/promises';
import http from 'node:http';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';

const top = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(path.join(top, 'tests/web/package.json'));
const puppeteer = require('puppeteer-core');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  if (at < 0) return fallback;
  const [, value] = args.splice(at, 2);
  return value;
};
const dataFile = option('--data', path.join(top, 'data/lum.dat'));
const sizeMib = Number(option('--size-mib', '64'));
const repeat = Number(option('--repeat', '3'));
const only = option('--rows', null);
const [site, vexwin] = args.map((a) => path.resolve(a));
if (!site || !vexwin) {
  console.error('usage: page_search.mjs SITE VEXWIN [--data FILE] [--size-mib N] [--repeat N]');
  process.exit(2);
}
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

const ONCE_QUERY = 'QUARTZ HOLLOW';
const ONCE_RECORD = `QRTZVT01DS0  802-000  ${ONCE_QUERY}, VT\r\n`;
const sample = (await fs.readFile(dataFile, 'latin1')).split(/\r\n|\r|\n/).filter((l) => l);
// The ", XX" place suffix that the nearest to 10 % of the records end with, as
// run.py chooses it.
const suffixes = new Map();
for (const record of sample) {
  if (record.length > 4 && record.slice(-4, -2) === ', ') {
    suffixes.set(record.slice(-4), (suffixes.get(record.slice(-4)) || 0) + 1);
  }
}
let tenth = ', CA';
for (const [suffix, count] of suffixes) {
  const off = (n) => Math.abs(n / sample.length - 0.1);
  if (!suffixes.has(tenth) || off(count) < off(suffixes.get(tenth))) tenth = suffix;
}
let rows = [
  ['no match', 'ZZZQQQ'], ['one match', ONCE_QUERY], ['JERSEY CITY (~0.2 %)', 'JERSEY CITY'],
  [`${tenth} (~10 %)`, tenth], ['- (every line)', '-'],
];
if (only) rows = rows.filter(([label]) => only.split(',').some((word) => label.includes(word)));

// ---- The data file.

const folder = await fs.mkdtemp(path.join(os.tmpdir(), 'vexa-page-search-'));
const file = path.join(folder, 'lum.dat');
{
  const block = Buffer.from(sample.map((r) => r + '\r\n').join(''), 'latin1');
  const copies = Math.max(1, Math.floor(sizeMib * 1024 * 1024 / block.length));
  const handle = await fs.open(file, 'w');
  for (let k = 0; k < copies; ++k) await handle.write(block);
  await handle.write(Buffer.from(ONCE_RECORD, 'latin1'));
  await handle.close();
}
const bytes = (await fs.stat(file)).size;

// ---- Native runs.

function runNative(query) {
  const keys = `"${query}"{Enter}{wait}{wait}{wait}{wait}{Down}{wait}{Enter}`;
  const env = {...process.env, VEXA_VIDEO: 'headless', VEXA_SPEED: 'max', VEXA_KEYS: keys,
               VEXA_PRINTER: path.join(folder, 'printed')};
  delete env.VEXA_SNAPSHOTS;
  const started = process.hrtime.bigint();
  return new Promise((resolve) => {
    execFile(vexwin, ['/NOINTRO'], {cwd: folder, env}, (error) => {
      resolve({seconds: Number(process.hrtime.bigint() - started) / 1e9, ok: !error});
    });
  });
}

// ---- The page.

const TYPES = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
               '.wasm': 'application/wasm'};
const server = http.createServer(async (request, response) => {
  const route = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  try {
    const body = await fs.readFile(path.join(site, route));
    response.writeHead(200, {'Content-Type': TYPES[path.extname(route)] || 'application/octet-stream'});
    response.end(body);
  } catch {
    response.writeHead(404);
    response.end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;

function recorder() {
  window.__vexa = {waits: []};
  addEventListener('vexa:wait', (event) => __vexa.waits.push({...event.detail, time: performance.now()}));
}

// Seconds from Enter on `query` to the search-complete pause, in a fresh page.
async function pageSearch(browser, query) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(recorder);
  await page.goto(`${origin}/index.html?program=finder&speed=max&args=/NOINTRO`);
  const waits = (n) => page.waitForFunction((count) => __vexa.waits.length >= count,
                                            {timeout: 600000, polling: 5}, n);
  await waits(1);
  const chooser = await page.$('#data-file');
  await chooser.uploadFile(file);
  await page.waitForFunction(() => document.getElementById('data-name').textContent.startsWith('lum.dat'),
                             {timeout: 60000});
  await page.focus('#screen');
  await waits(2);  // the prompt
  await page.keyboard.type(`"${query}"`);  // in quotes: a comma is part of it
  const before = await page.evaluate(() => __vexa.waits.length);
  const pressed = await page.evaluate(() => performance.now());
  await page.keyboard.press('Enter');
  await waits(before + 1);
  const done = await page.evaluate((n) => __vexa.waits[n], before);
  if (done.kind !== 'pause') throw new Error(`the search of "${query}" ended in a ${done.kind}`);
  await page.close();
  return (done.time - pressed) / 1000;
}

const browser = await puppeteer.launch({executablePath: chromium, headless: true,
                                        args: ['--no-sandbox', '--disable-dev-shm-usage']});
try {
  console.log(`${(bytes / 1024 / 1024).toFixed(0)} MiB of records; page: ${site}; native: ${vexwin}`);
  console.log(`${'row'.padEnd(24)} ${'page s'.padStart(8)} ${'native s'.padStart(9)} ${'page / native'.padStart(14)}`);
  for (const [label, query] of rows) {
    let page = Infinity;
    let native = Infinity;
    for (let k = 0; k < repeat; ++k) {
      const run = await runNative(query);
      if (!run.ok) console.log(`  vexwin failed on ${label}`);
      native = Math.min(native, run.seconds);
      page = Math.min(page, await pageSearch(browser, query));
    }
    console.log(`${label.padEnd(24)} ${page.toFixed(3).padStart(8)} ${native.toFixed(3).padStart(9)} ` +
                `${(page / native).toFixed(2).padStart(12)} ×`);
  }
} finally {
  await browser.close();
  server.close();
  await fs.rm(folder, {recursive: true, force: true});
}
