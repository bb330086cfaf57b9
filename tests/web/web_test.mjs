// The page in a real browser (Debian's chromium, driven by puppeteer-core), checked
// against the headless host running the same programs with the same keys:
//   - the demo at max speed with a key script: the canvas at each of its pauses,
//     and at its end, is the headless picture of the same moment, pixel for pixel;
//   - the finder with real key events (typing, Backspace, Enter, the arrows, keypad
//     8 and 2 with Num Lock on and off, keypad Enter, Shift+Enter): the same waits
//     come with the same screens as headless (a line cursor aside), the keys that
//     are no command keys do nothing, and the printer panel gets the same job;
//   - a data file set through the file chooser is the one searched;
//   - at the authentic speed the loading screen, the fade-in and the curtain sweep
//     last as long as the desktop's bounds say, measured from the page;
//   - a page waiting at the finder's prompt for 20 s uses almost no processor time
//     (the renderer and GPU processes, from /proc);
//   - snapshots=events gives the headless snapshots' fields, attributes and
//     pictures at the demo's 21 pauses and its end;
//   - a refusing printer, a key script that runs out and a chosen file removed
//     before the search end the run as on the desktop, shown on the page;
//   - the copy key and the Copy button put the finder's listing on the clipboard
//     as the headless snapshot's text layer says it, announced in the status line;
//   - the live region says the screens' words as they come (the loading screen,
//     the prompt, "Searching..", the first matches, how many more, "Search
//     Complete.", the command the toolbox marks), as Chromium's accessibility
//     tree holds them; every control is reached by Tab and named; axe-core finds
//     nothing serious or critical;
//   - the screen's size in rooms of 1920 x 960 and 1280 x 800; typing after the
//     Screenshot button; the site started with its server gone (the service
//     worker), and the manifest's icons; the README's sizes are the build's;
//   - the search benchmark's rows on a 64 MiB file and the demo at max speed,
//     timed in the page against the native programs, beside the browser reading
//     the same file alone (figures, not checks: a shared machine's times are
//     noise), and sparse files of 3 and 5 GiB
//     searched and printed end to end (the printout the native one), with the
//     renderer's peak memory and the time to take the file.
// Figures for the record are printed as "figure: ..." lines.
//
// Usage: node web_test.mjs SITE VEXWIN VEXDEMO DATA_FOLDER WORK_FOLDER
import {execFile} from 'node:child_process';
import fs from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import axe from 'axe-core';
import puppeteer from 'puppeteer-core';

const [site, vexwin, vexdemo, dataFolder, work] = process.argv.slice(2);
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const TICKS_PER_SECOND = 1193182 / 65536;

let failures = 0;
function check(ok, what) {
  if (!ok) {
    ++failures;
    console.log(`FAIL: ${what}`);
  }
  return ok;
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- Serving the site (and the headless pictures under /ref/) on 127.0.0.1.

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png',
};

function startServer() {
  const server = http.createServer(async (request, response) => {
    const route = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = route.startsWith('/ref/') ? path.join(work, route.slice(5))
                                           : path.join(site, route);
    try {
      const body = await fs.readFile(file);
      response.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'max-age=3600',
      });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

// ---- Headless runs of the native programs.

// Runs a program headless at max speed with snapshots; resolves to its status,
// output, snapshots (the JSON of each) and what it printed.
async function runHeadless(name, program, {keys, args = [], cwd = dataFolder, snapshots = true}) {
  const folder = path.join(work, name);
  const printed = path.join(work, `${name}-printed.txt`);
  const env = {
    ...process.env, VEXA_VIDEO: 'headless', VEXA_SPEED: 'max', VEXA_KEYS: keys,
    VEXA_PRINTER: printed,
  };
  if (snapshots) env.VEXA_SNAPSHOTS = folder;
  const started = process.hrtime.bigint();
  const result = await new Promise((resolve) => {
    execFile(program, args, {cwd, env}, (error, stdout, stderr) => {
      resolve({status: error ? error.code : 0, stdout, stderr});
    });
  });
  result.seconds = Number(process.hrtime.bigint() - started) / 1e9;
  result.snapshots = [];
  if (snapshots) {
    for (const file of (await fs.readdir(folder)).filter((f) => f.endsWith('.json')).sort()) {
      result.snapshots.push(JSON.parse(await fs.readFile(path.join(folder, file), 'utf8')));
    }
  }
  result.printed = await fs.readFile(printed, 'utf8').catch(() => '');
  result.folder = name;
  return result;
}

// ---- The page.

// Set up in every page before its own scripts run: what the page tells is
// recorded, and the canvas is captured at every wait and at the end, as the page
// tells them (synchronously, so the capture is the screen of that moment).
// A page opened `light` captures no screens, so that what it times is the page's.
function recorder(light) {
  const screen = () => {
    if (light) return null;
    const canvas = document.getElementById('screen');
    return canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  };
  window.__vexa = {firstFrame: null, waits: [], prints: [], end: null, frames: 0,
                   keysLeftToTheBrowser: [], fullScreens: 0, snapshots: [], data: null};
  addEventListener('vexa:snapshot', (event) => __vexa.snapshots.push(event.detail));
  addEventListener('vexa:data', (event) => { __vexa.data = event.detail; });
  addEventListener('vexa:fullscreen', () => ++__vexa.fullScreens);
  // Keys the programs use must never reach the browser's own handling.
  addEventListener('keydown', (event) => {
    if (!event.defaultPrevented) __vexa.keysLeftToTheBrowser.push(event.code);
  });
  addEventListener('vexa:frame', (event) => {
    ++__vexa.frames;
    if (event.detail.first && __vexa.firstFrame === null) __vexa.firstFrame = performance.now();
  });
  addEventListener('vexa:wait', (event) => {
    const time = performance.now();
    if (!light) event.detail.show();
    const {show, ...detail} = event.detail;
    __vexa.waits.push({...detail, time, screen: screen()});
  });
  addEventListener('vexa:print', (event) => __vexa.prints.push(event.detail));
  addEventListener('vexa:end', (event) => {
    __vexa.end = {...event.detail, time: performance.now(), screen: screen()};
  });

  // Compares a captured screen with a PNG: the pixels that differ, and whether
  // all of those are the line cursor's box, filled with its colour.
  window.__compare = async (capture, url, cursor) => {
    const blob = await (await fetch(url)).blob();
    const bitmap = await createImageBitmap(blob, {colorSpaceConversion: 'none',
                                                  premultiplyAlpha: 'none'});
    if (bitmap.width !== capture.width || bitmap.height !== capture.height) {
      return {sizes: `${capture.width} x ${capture.height} shown, ` +
                     `${bitmap.width} x ${bitmap.height} headless`};
    }
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const expected = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const shown = capture.data;
    let differing = 0;
    let outsideCursor = 0;
    let cursorFilled = cursor !== null;
    for (let y = 0; y < bitmap.height; ++y) {
      for (let x = 0; x < bitmap.width; ++x) {
        const i = 4 * (y * bitmap.width + x);
        const inCursor = cursor !== null && x >= cursor.left && x < cursor.left + cursor.width &&
                         y >= cursor.top && y < cursor.top + cursor.height;
        if (inCursor && (shown[i] !== cursor.rgb[0] || shown[i + 1] !== cursor.rgb[1] ||
                         shown[i + 2] !== cursor.rgb[2])) {
          cursorFilled = false;
        }
        if (shown[i] === expected[i] && shown[i + 1] === expected[i + 1] &&
            shown[i + 2] === expected[i + 2]) {
          continue;
        }
        ++differing;
        if (!inCursor) ++outsideCursor;
      }
    }
    return {differing, outsideCursor, cursorFilled};
  };
}

async function openPage(browser, query, {light = false, width = 1000, height = 800} = {}) {
  const page = await browser.newPage();
  await page.setViewport({width, height});
  page.on('pageerror', (error) => check(false, `an error in the page: ${error.message}`));
  await page.evaluateOnNewDocument(recorder, light);
  await page.goto(`${origin}/index.html?${query}`);
  return page;
}

async function until(page, condition, arg, what, timeout = 30000) {
  try {
    await page.waitForFunction(condition, {timeout, polling: 20}, arg);
    return true;
  } catch {
    return check(false, `${what}: not within ${timeout / 1000} s`);
  }
}

const waitNumber = (page, n, what) =>
  until(page, (count) => __vexa.waits.length >= count, n, `${what}: wait ${n}`);
const runEnd = (page, what, timeout = 30000) =>
  until(page, () => __vexa.end !== null, null, `${what}: the end`, timeout);

// The line cursor of a headless snapshot, in screen pixels, while a line is read.
function cursorOf(snapshot) {
  if (snapshot.event !== 'readline') return null;
  const width = snapshot.mode === 'graphics' ? 8 : 9;
  const expand = (v) => (v << 2) | (v >> 4);
  return {
    left: (snapshot.cursor[1] - 1) * width, top: (snapshot.cursor[0] - 1) * 16 + 14,
    width, height: 2, rgb: snapshot.palette[snapshot.text_color].map(expand),
  };
}

// Writes a capture of the page (a wait's, or with null the end's) as a PNG into
// the work folder, beside the headless pictures, for a look at what differed.
async function keepCapture(page, index, name) {
  const png = await page.evaluate(async (index) => {
    const capture = index === null ? __vexa.end.screen : __vexa.waits[index].screen;
    const canvas = new OffscreenCanvas(capture.width, capture.height);
    canvas.getContext('2d').putImageData(capture, 0, 0);
    const bytes = new Uint8Array(await (await canvas.convertToBlob()).arrayBuffer());
    return Array.from(bytes);
  }, index);
  await fs.writeFile(path.join(work, name), Buffer.from(png));
  console.log(`  the page's screen is in ${path.join(work, name)}`);
}

// No key the programs use reached the browser, and the page did not scroll.
async function checkKeysKeptFromTheBrowser(page, what) {
  const state = await page.evaluate(() => ({left: __vexa.keysLeftToTheBrowser, scrolled: scrollY}));
  check(state.left.length === 0 && state.scrolled === 0,
        `${what}: keys reached the browser (${state.left}), the page scrolled by ${state.scrolled}`);
}

// Checks the page's captures (waits, then the end) against the headless snapshots.
async function compareScreens(page, what, headless) {
  const waits = await page.evaluate(() => __vexa.waits.map(({screen, ...rest}) => rest));
  const pauses = headless.snapshots.filter((s) => s.event !== 'exit' && s.event !== 'exhausted');
  check(waits.length === pauses.length,
        `${what}: ${waits.length} waits in the page, ${pauses.length} headless`);
  let same = 0;
  for (let n = 1; n <= Math.min(waits.length, pauses.length) + 1; ++n) {
    const snapshot = headless.snapshots[n - 1];
    if (!snapshot) break;
    const atEnd = n > waits.length;
    if (!atEnd) {
      const wait = waits[n - 1];
      check(wait.kind === snapshot.event && (wait.kind !== 'pause' || wait.seconds === snapshot.seconds),
            `${what}: wait ${n} is ${wait.kind} ${wait.seconds} in the page, ` +
            `${snapshot.event} ${snapshot.seconds} headless`);
    }
    const url = `/ref/${headless.folder}/${String(n).padStart(4, '0')}.png`;
    const result = await page.evaluate(
        (index, url, cursor) => __compare(index === null ? __vexa.end.screen
                                                         : __vexa.waits[index].screen, url, cursor),
        atEnd ? null : n - 1, url, cursorOf(snapshot));
    const ok = result.sizes === undefined &&
               (result.differing === 0 || (result.outsideCursor === 0 && result.cursorFilled));
    if (check(ok, `${what}: ${atEnd ? 'the end' : `wait ${n}`} differs from the headless ` +
                  `picture ${url.slice(5)}: ${JSON.stringify(result)}`)) {
      ++same;
    } else {
      await keepCapture(page, atEnd ? null : n - 1, `${headless.folder}-page-${n}.png`);
    }
  }
  return same;
}

// ---- Keys, as a key script and as real key events.
// A group is a list of strokes: 'text:abc', or a key-script name (Enter, KpEnter,
// Up, Down, Backspace, Kp8, Kp2, Shift+Enter, NumLock). The page's Num Lock is the
// one the test keeps, since a browser cannot be told the lock's state: keypad 8
// and 2 go as the cursor keys they are while it is off (puppeteer's own keypad)
// and typing "8" and "2" while it is on, as a real keyboard sends them.

function scriptOf(groups) {
  return groups.map((group) => group.map((stroke) =>
      stroke.startsWith('text:') ? stroke.slice(5).replaceAll('{', '{{') : `{${stroke}}`).join(''))
      .map((text) => `{wait}${text}`).join('');
}

const PAGE_KEYS = {
  Enter: 'Enter', KpEnter: 'NumpadEnter', Up: 'ArrowUp', Down: 'ArrowDown',
  Backspace: 'Backspace', Kp8: 'Numpad8', Kp2: 'Numpad2',
};
const KEYPAD_WITH_NUM_LOCK = {
  Kp8: {code: 'Numpad8', key: '8', windowsVirtualKeyCode: 104},
  Kp2: {code: 'Numpad2', key: '2', windowsVirtualKeyCode: 98},
};

async function typeStroke(page, keyboard, stroke) {
  if (stroke.startsWith('text:')) {
    await page.keyboard.type(stroke.slice(5));
  } else if (stroke === 'NumLock') {
    keyboard.numLock = !keyboard.numLock;
    await page.keyboard.press('NumLock');
  } else if (stroke === 'Shift+Enter') {
    await page.keyboard.down('Shift');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Shift');
  } else if (stroke in KEYPAD_WITH_NUM_LOCK && keyboard.numLock) {
    const key = KEYPAD_WITH_NUM_LOCK[stroke];
    for (const type of ['keyDown', 'keyUp']) {
      await keyboard.session.send('Input.dispatchKeyEvent', {
        type, ...key, nativeVirtualKeyCode: key.windowsVirtualKeyCode, isKeypad: true,
        location: 3, text: type === 'keyDown' ? key.key : undefined,
      });
    }
  } else {
    await page.keyboard.press(PAGE_KEYS[stroke]);
  }
}

// Types each group as its wait begins, as the headless host does with the script.
// A group may end with a check that runs before its last stroke.
async function playGroups(page, what, groups, beforeLast = {}) {
  const keyboard = {numLock: false, session: await page.createCDPSession()};
  await page.focus('#screen');
  for (let n = 1; n <= groups.length; ++n) {
    if (!await waitNumber(page, n, what)) return false;
    const group = groups[n - 1];
    for (let k = 0; k < group.length; ++k) {
      if (k === group.length - 1 && beforeLast[n]) await beforeLast[n]();
      await typeStroke(page, keyboard, group[k]);
    }
  }
  return true;
}

// ---- Processor use, from /proc.

async function chromiumProcesses(root) {
  const children = new Map();
  for (const entry of await fs.readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await fs.readFile(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // gone meanwhile
    }
  }
  const all = [];
  const visit = (pid) => {
    all.push(pid);
    for (const child of children.get(pid) || []) visit(child);
  };
  visit(root);
  const processes = [];
  for (const pid of all) {
    const commandLine = await fs.readFile(`/proc/${pid}/cmdline`, 'utf8').catch(() => '');
    const type = /--type=([a-z-]+)/.exec(commandLine);
    // The browser's own interface (its tab strip) is a renderer of its own, and
    // not the page's.
    const own = commandLine.includes('--top-chrome-webui');
    processes.push({pid, type: own ? 'browser-ui' : type ? type[1] : 'browser'});
  }
  return processes;
}

async function cpuTicks(pid) {
  const stat = await fs.readFile(`/proc/${pid}/stat`, 'utf8').catch(() => null);
  if (stat === null) return 0;
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);  // utime + stime
}

// Percent of one core each kind of chromium process used over `seconds`.
async function cpuUse(browser, seconds) {
  const processes = await chromiumProcesses(browser.process().pid);
  const before = await Promise.all(processes.map((p) => cpuTicks(p.pid)));
  await sleep(seconds * 1000);
  const after = await Promise.all(processes.map((p) => cpuTicks(p.pid)));
  const use = {};
  processes.forEach((p, i) => {
    use[p.type] = (use[p.type] || 0) + (after[i] - before[i]) / (100 * seconds) * 100;
  });
  return use;
}

// ---- The parts.

async function demoPauses(browser) {
  const what = 'the demo';
  const groups = Array.from({length: 21}, () => ['text:x']);
  const keys = scriptOf(groups);
  const headless = await runHeadless('demo', vexdemo, {keys});
  const bare = await runHeadless('demo-bare', vexdemo, {keys, snapshots: false});
  check(headless.status === 0, `${what}: headless status ${headless.status}: ${headless.stderr}`);
  const page = await openPage(browser, `program=demo&speed=max&keys=${encodeURIComponent(keys)}`);
  if (await runEnd(page, what)) {
    const end = await page.evaluate(() => ({status: __vexa.end.status, message: __vexa.end.message,
                                            firstFrame: __vexa.firstFrame, time: __vexa.end.time}));
    check(end.status === 0, `${what}: status ${end.status} in the page: ${end.message}`);
    const same = await compareScreens(page, what, headless);
    console.log(`demo: ${same} of ${headless.snapshots.length} screens (21 pauses and the end) ` +
                `are the headless pictures`);
    const pageSeconds = (end.time - end.firstFrame) / 1000;
    console.log(`figure: the demo at max speed: ${pageSeconds.toFixed(3)} s in the page ` +
                `(its 23 frames shown and captured), ${bare.seconds.toFixed(3)} s headless ` +
                `(the process, no pictures), ratio ` +
                `${(pageSeconds / bare.seconds).toFixed(1)}`);
  }
  await page.close();
}

const FINDER_GROUPS = [
  [],                                        // 1 the loading pause runs out
  ['text:bostonx', 'Backspace', 'Enter'],    // 2 the query
  ['text:x'],                                // 3 cuts "Search Complete." short
  // 4 keys that are no command keys, then Enter on P-Print
  ['Kp8', 'Kp2', 'NumLock', 'Kp8', 'Kp2', 'NumLock', 'KpEnter', 'Shift+Enter', 'Enter'],
  ['Down'],                                  // 5 to Q-Quit
  ['Down'],                                  // 6 to N-New Search
  ['Up'],                                    // 7 back to Q-Quit
  ['Down'],                                  // 8 to N-New Search
  ['Enter'],                                 // 9 New Search
  // 10 keypad 8 with Num Lock off types nothing, with it on "8": the query is 282
  ['Kp8', 'NumLock', 'Kp2', 'Kp8', 'Kp2', 'NumLock', 'Kp2', 'Enter'],
  ['text:x'],                                // 11
  ['Down'],                                  // 12 to Q-Quit
  ['Enter'],                                 // 13 Quit
];

async function finderKeys(browser) {
  const what = 'the finder';
  const keys = scriptOf(FINDER_GROUPS);
  const headless = await runHeadless('finder', vexwin, {keys, args: ['/NOINTRO']});
  check(headless.status === 0, `${what}: headless status ${headless.status}: ${headless.stderr}`);
  check(headless.printed.length > 0, `${what}: headless printed nothing`);
  const page = await openPage(browser, 'program=finder&speed=max&args=/NOINTRO');
  // The keys before Enter in group 4 are no command keys: no wait begins and the
  // screen stays as it was.
  const beforeLast = {
    4: async () => {
      await sleep(300);
      const state = await page.evaluate(async () => {
        const canvas = document.getElementById('screen');
        const now = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
        const then = __vexa.waits[3].screen.data;
        return {waits: __vexa.waits.length, same: now.data.every((v, i) => v === then[i])};
      });
      check(state.waits === 4, `${what}: a key that is no command key began wait ${state.waits}`);
      check(state.same, `${what}: a key that is no command key changed the screen`);
    },
  };
  if (await playGroups(page, what, FINDER_GROUPS, beforeLast) && await runEnd(page, what)) {
    const end = await page.evaluate(() => ({status: __vexa.end.status, output: __vexa.end.output,
                                            prints: __vexa.prints}));
    check(end.status === 0, `${what}: status ${end.status} in the page`);
    const same = await compareScreens(page, what, headless);
    console.log(`finder: ${same} of ${headless.snapshots.length} screens are the headless ` +
                `pictures (the line cursor aside)`);
    check(end.output === headless.stdout.replace(/\n$/, ''),
          `${what}: the closing screen differs: ${JSON.stringify(end.output)}`);
    check(end.prints.length === 1 && end.prints[0].complete,
          `${what}: ${end.prints.length} print jobs in the page`);
    const printed = end.prints.map((job) => job.text).join('');
    check(printed === headless.printed,
          `${what}: the page printed ${printed.length} characters, headless ` +
          `${headless.printed.length}`);
    const panel = await page.$$eval('#jobs pre', (jobs) => jobs.map((job) => job.textContent));
    check(panel.length === 1 && panel[0] === headless.printed,
          `${what}: the printer panel does not show the job`);
    await checkKeysKeptFromTheBrowser(page, what);
    console.log(`finder: the printer panel shows the headless print job ` +
                `(${headless.printed.split('\r\n').length - 1} lines)`);
  }
  await page.close();
}

async function ownDataFile(browser) {
  const what = 'the chosen data file';
  const folder = path.join(work, 'own-data');
  await fs.mkdir(folder, {recursive: true});
  const records = ['ZBRAZZ01DS0  555-0142  ZEBRA FLATS, ZZ', 'ZBRAZZ02DS1  555-0143  ZEBRA FLATS, ZZ',
                   'BOSTMA01DS0  617-0100  BOSTON, MA'];
  const file = path.join(folder, 'lum.dat');
  await fs.writeFile(file, records.map((r) => r + '\r\n').join(''));
  const groups = [[], ['text:zebra flats', 'Enter'], ['text:x'], ['Down'], ['Enter']];
  const keys = scriptOf(groups);
  const headless = await runHeadless('own', vexwin, {keys, args: ['/NOINTRO'], cwd: folder});
  const page = await openPage(browser, 'program=finder&speed=max&args=/NOINTRO');
  if (await waitNumber(page, 1, what)) {
    const chooser = await page.$('#data-file');
    await chooser.uploadFile(file);
    await until(page, () => document.getElementById('data-name').textContent.startsWith('lum.dat'),
                null, `${what}: the page took the file`);
  }
  if (await playGroups(page, what, groups) && await runEnd(page, what)) {
    const same = await compareScreens(page, what, headless);
    await checkKeysKeptFromTheBrowser(page, what);
    console.log(`own data file: ${same} of ${headless.snapshots.length} screens are the headless ` +
                `pictures of a search in it`);
  }
  await page.close();
}

// In a browser of its own that shows nothing else, so that its renderer's time is
// the page's.
async function pacingAndIdle(browser) {
  const what = 'the authentic speed';
  const page = await openPage(browser, 'program=finder');
  for (const other of await browser.pages()) {
    if (other !== page) await other.close();
  }
  // Loading pause, title pause, the query, the search-complete pause, New Search
  // for a second main screen: the timing test's run, with real keys.
  const groups = [[], [], ['text:BOSTON', 'Enter'], ['text:x'], ['Down'], ['Down'], ['Enter']];
  if (!await playGroups(page, what, groups) || !await waitNumber(page, 8, what)) {
    await page.close();
    return;
  }
  const t = await page.evaluate(() => [__vexa.firstFrame, ...__vexa.waits.map((w) => w.time)]);
  const seconds = (from, to) => (t[to] - t[from]) / 1000;
  const loading = seconds(0, 1);
  const fadeIn = seconds(1, 2) - 55 / TICKS_PER_SECOND;
  const mainScreen = seconds(7, 8);
  const curtain = seconds(2, 3) - 36 / TICKS_PER_SECOND - mainScreen;
  console.log(`page timing: loading screen ${loading.toFixed(2)} s, fade-in ${fadeIn.toFixed(2)} s, ` +
              `curtain sweep ${curtain.toFixed(2)} s, main screen ${mainScreen.toFixed(2)} s`);
  check(loading >= 0.5 && loading <= 2.0, `${what}: the loading screen took ${loading} s`);
  check(fadeIn >= 0.5 && fadeIn <= 1.5, `${what}: the fade-in took ${fadeIn} s`);
  check(curtain >= 1.5 && curtain <= 3.0, `${what}: the curtain sweep took ${curtain} s`);

  // Idle at the prompt: the line cursor blinks and nothing else happens.
  await sleep(500);
  const use = await cpuUse(browser, 20);
  const renderer = use.renderer || 0;
  const gpu = use['gpu-process'] || 0;
  console.log(`figure: idle at the prompt for 20 s: the page's renderer ${renderer.toFixed(2)} %, ` +
              `GPU process ${gpu.toFixed(2)} % (together ${(renderer + gpu).toFixed(2)} %), ` +
              `browser ${(use.browser || 0).toFixed(2)} %, its interface's renderer ` +
              `${(use['browser-ui'] || 0).toFixed(2)} % of a core`);
  // Each change of what a page shows costs this headless browser a frame, a few
  // milliseconds of its processes, whatever changed; a page that drew every
  // frame would use 15 % and more.
  check(renderer < 3, `the idle page's renderer used ${renderer.toFixed(2)} % of a core`);
  await page.keyboard.type('QUIT');
  await page.keyboard.press('Enter');
  if (await runEnd(page, what)) {
    const status = await page.evaluate(() => __vexa.end.status);
    check(status === 0, `${what}: QUIT ended with status ${status}`);
  }
  await page.close();

  // Beside it, the least any blink costs here: an empty page whose only change
  // is a 9 x 2 pixel box shown and hidden as the cursor is, four times a second.
  const blank = await browser.newPage();
  await blank.setContent('<body style="background:#000"><div id="box" style="position:absolute;' +
                         'left:100px;top:100px;width:9px;height:2px;background:#aaa"></div></body>');
  await blank.evaluate(() => {
    const box = document.getElementById('box');
    setInterval(() => { box.style.visibility = box.style.visibility ? '' : 'hidden'; }, 250);
  });
  await sleep(500);
  const floor = await cpuUse(browser, 20);
  console.log(`figure: an empty page blinking a box as the cursor blinks, for 20 s: its renderer ` +
              `${(floor.renderer || 0).toFixed(2)} %, GPU process ` +
              `${(floor['gpu-process'] || 0).toFixed(2)} % of a core`);
  await blank.close();
}

// The page's own controls: a refused setting is shown with its message; the
// picker ends the run that is going and starts the other program; Run again
// starts the program anew.
async function pageControls(browser) {
  const what = 'the page';
  let page = await openPage(browser, 'program=finder&speed=fast');
  if (await runEnd(page, `${what}, a refused setting`)) {
    const shown = await page.evaluate(() => ({
      status: __vexa.end.status,
      text: document.getElementById('status').textContent,
      refusal: document.getElementById('status').classList.contains('refusal'),
    }));
    check(shown.status === 1 && shown.refusal &&
          shown.text === 'vexwin: VEXA_SPEED must be "authentic" or "max", not "fast"',
          `${what}: a refused setting shows ${JSON.stringify(shown)}`);
  }
  await page.close();

  page = await openPage(browser, 'program=finder&speed=max&args=/NOINTRO');
  const ends = () => page.evaluate(() => __vexa.ends);
  await page.evaluate(() => {
    window.__vexa.ends = [];
    window.__vexa.starts = [];
    addEventListener('vexa:end', (event) => __vexa.ends.push(event.detail.program));
    addEventListener('vexa:frame', (event) => {
      if (event.detail.first) __vexa.starts.push(event.detail.program);
    });
  });
  if (await waitNumber(page, 2, what)) {  // the finder waits at its prompt
    // Alt+Enter and F11 are the host's full-screen keys: the page hears them, the
    // program does not (Enter would end its line and start a search).
    await page.focus('#screen');
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.keyboard.press('F11');
    await until(page, () => __vexa.fullScreens === 2, null, `${what}: Alt+Enter and F11`);
    await sleep(300);
    check(await page.evaluate(() => __vexa.waits.length) === 2,
          `${what}: a full-screen key reached the program`);
    await checkKeysKeptFromTheBrowser(page, `${what}: Alt+Enter and F11`);
    await page.click('input[value=demo]');
    await until(page, () => __vexa.starts.includes('vexdemo'), null, `${what}: the demo starts`);
    check(JSON.stringify(await ends()) === '["vexwin"]',
          `${what}: choosing the demo ended ${JSON.stringify(await ends())}`);
    check(await page.evaluate(() => new URL(location.href).searchParams.get('program')) === 'demo',
          `${what}: the address does not name the demo`);
    await page.click('#restart');
    await until(page, () => __vexa.starts.length === 3, null, `${what}: Run again`);
    check(JSON.stringify(await ends()) === '["vexwin","vexdemo"]',
          `${what}: Run again ended ${JSON.stringify(await ends())}`);
    console.log('page: a refused setting is shown; Alt+Enter and F11 are the full-screen keys; ' +
                'the picker and Run again end the run that is going and start anew');
  }
  await page.close();
}

// Page load to the first frame, in a fresh browser context (nothing cached) and
// then again in the same one.
async function loadTimes(browser) {
  for (const program of ['finder', 'demo']) {
    const context = await browser.createBrowserContext();
    const times = [];
    for (let k = 0; k < 2; ++k) {
      const page = await context.newPage();
      await page.evaluateOnNewDocument(recorder, false);
      await page.goto(`${origin}/index.html?program=${program}`);
      await until(page, () => __vexa.firstFrame !== null, null, `${program}: the first frame`);
      times.push(await page.evaluate(() => __vexa.firstFrame));
      await page.close();
    }
    console.log(`figure: ${program} page load to first frame: cold ${times[0].toFixed(0)} ms, ` +
                `warm ${times[1].toFixed(0)} ms`);
    await context.close();
  }
}

// ---- The page as a host of its own: files of any size, its pace, its snapshots,
// its failures, its screen and its site.

const MIB = 1024 * 1024;
const GIB = 1024 * MIB;

// The renderers' resident memory in bytes, from /proc.
async function rendererMemory(browser) {
  let bytes = 0;
  for (const p of await chromiumProcesses(browser.process().pid)) {
    if (p.type !== 'renderer') continue;
    const status = await fs.readFile(`/proc/${p.pid}/status`, 'utf8').catch(() => '');
    const rss = /VmRSS:\s+(\d+) kB/.exec(status);
    if (rss) bytes += Number(rss[1]) * 1024;
  }
  return bytes;
}

// Samples the renderers' memory every 100 ms until stop() is called, which
// resolves to the highest sample.
function sampleMemory(browser) {
  let running = true;
  let peak = 0;
  const done = (async () => {
    while (running) {
      peak = Math.max(peak, await rendererMemory(browser));
      await sleep(100);
    }
    return peak;
  })();
  return {stop: () => { running = false; return done; }};
}

// The key script of a search and, with `print`, its printout, as the search
// benchmark types it: the query typed ahead, the loading pause and the prompt, the
// "Search Complete." pause, Enter on P-Print, Down to Q-Quit and Enter.
function searchKeys(query, print) {
  const typed = `"${query.replaceAll('{', '{{')}"{Enter}{wait}{wait}{wait}{wait}`;
  return typed + (print ? '{Enter}{wait}{Down}{wait}{Enter}' : '{Down}{wait}{Enter}');
}

// A native headless run timed as a whole (its start included).
async function nativeSeconds(name, keys, cwd) {
  const run = await runHeadless(name, vexwin, {keys, args: ['/NOINTRO'], cwd, snapshots: false});
  check(run.status === 0, `${name}: headless status ${run.status}: ${run.stderr}`);
  return run;
}

// A search (and printout) of `file` in the page, with the same keys, the file
// chosen during the loading pause. Resolves to the page's times of the search
// (the prompt's wait to "Search Complete.") and of the printout (the toolbox's
// wait before it to the one after), its status, its printout's bytes, the time
// the page took to take the file and the renderers' peak memory above the page
// at rest; {overtime: true} when the run took more than `seconds`, null when it
// did not get that far.
async function searchInThePage(browser, what, file, keys, seconds = 600) {
  const page = await openPage(browser, `program=finder&speed=max&args=/NOINTRO&keys_end=end&keys=${
                                  encodeURIComponent(keys)}`, {light: true});
  let result = null;
  if (await waitNumber(page, 1, what)) {
    const rest = await rendererMemory(browser);
    const memory = sampleMemory(browser);
    await (await page.$('#data-file')).uploadFile(file);
    let failure = null;
    const ended = async () => {
      try {
        await page.waitForFunction(() => __vexa.end !== null, {timeout: seconds * 1000, polling: 50});
        return true;
      } catch (error) {
        failure = error.name === 'TimeoutError' ? null : error.message;
        return false;
      }
    };
    if (await until(page, () => __vexa.data !== null, null, `${what}: the page took the file`) &&
        await ended()) {
      const peak = await memory.stop();
      result = await page.evaluate(async () => {
        const t = __vexa.waits.map((w) => w.time);
        const job = __vexa.prints[0];
        return {
          search: (t[2] - t[1]) / 1000, print: t.length > 4 ? (t[4] - t[3]) / 1000 : null,
          status: __vexa.end.status, message: __vexa.end.message, taken: __vexa.data.milliseconds,
          printed: job ? await job.blob.text() : null,
        };
      });
      result.memory = peak - rest;
    } else {
      await memory.stop();
      check(failure === null, `${what}: ${failure}`);
      result = failure === null ? {overtime: true} : null;
    }
  }
  await page.close();
  return result;
}

// Sparse files of 3 and 5 GiB with a few records at their end: each searched end
// to end and printed in the page, in a browser of its own so that its renderer's
// memory is the page's, and the printout checked against the native one.
async function bigFiles() {
  const folder = await fs.mkdtemp(path.join(os.tmpdir(), 'big-'));
  const browser = await launchBrowser();
  try {
    const tail = ['FARNZZ01DS0  555-0197  FAR END, ZZ', 'FARNZZ02DS1  555-0198  FAR END, ZZ',
                  'FARNZZ03DS2  555-0199  FAR END, ZZ'].map((r) => r + '\r\n').join('');
    const keys = searchKeys('FAR END', true);
    for (const gib of [3, 5]) {
      const what = `a ${gib} GiB file`;
      const file = path.join(folder, 'lum.dat');
      await fs.writeFile(file, '');
      await fs.truncate(file, gib * GIB - tail.length);
      await fs.appendFile(file, tail);
      const native = await nativeSeconds(`big-${gib}`, keys, folder);
      const shown = await searchInThePage(browser, what, file, keys);
      await fs.rm(file);
      if (!shown || !check(!shown.overtime, `${what}: not searched and printed in 600 s`)) continue;
      check(shown.status === 0, `${what}: status ${shown.status} in the page: ${shown.message}`);
      check(shown.printed === native.printed && native.printed.includes('FAR END, ZZ'),
            `${what}: the page printed ${JSON.stringify(shown.printed)}, natively ` +
            `${JSON.stringify(native.printed)}`);
      check(shown.printed !== null && shown.printed.trimEnd().endsWith('555-0199  FAR END, ZZ'),
            `${what}: the last record is not the printout's last line`);
      check(shown.memory <= 64 * MIB,
            `${what}: the renderer's peak memory is ${(shown.memory / MIB).toFixed(1)} MiB above ` +
            'the page at rest');
      check(shown.taken < 1000, `${what}: taking the file took ${shown.taken.toFixed(1)} ms`);
      console.log(`figure: a ${gib} GiB file (sparse, 3 records at its end): searched in ` +
                  `${shown.search.toFixed(2)} s and printed in ${shown.print.toFixed(2)} s in the ` +
                  `page (native run, search and print, ${native.seconds.toFixed(2)} s); the ` +
                  'printer panel holds the native printout; renderer peak ' +
                  `${(shown.memory / MIB).toFixed(1)} MiB above the page at rest; the file ` +
                  `taken in ${shown.taken.toFixed(1)} ms`);
    }
  } finally {
    await closeBrowser(browser);
    await fs.rm(folder, {recursive: true, force: true});
  }
}

// The search benchmark's rows on a 64 MiB file of the sample's records (the
// one-match record at its end), each in the page at max speed against the native
// program: the search from the prompt to "Search Complete.", and for the print
// rows the printout; the native side is its whole run, the print the print row's
// run less the search row's.
const ROW_SECONDS = 60;

async function searchRows(browser) {
  const folder = await fs.mkdtemp(path.join(os.tmpdir(), 'rows-'));
  try {
    const sample = await fs.readFile(path.join(dataFolder, 'lum.dat'));
    const once = 'QRTZVT01DS0  802-000  QUARTZ HOLLOW, VT\r\n';
    const copies = Math.floor(64 * MIB / sample.length);
    const file = path.join(folder, 'lum.dat');
    await fs.writeFile(file, Buffer.concat([...Array(copies).fill(sample), Buffer.from(once)]));
    const records = sample.toString('latin1').split('\r\n').filter((r) => r.length > 4);
    const counts = new Map();
    for (const r of records) {
      if (r.slice(-4, -2) === ', ') counts.set(r.slice(-4), (counts.get(r.slice(-4)) || 0) + 1);
    }
    let tenth = ', CA';
    for (const [suffix, n] of counts) {
      if (Math.abs(n / records.length - 0.1) < Math.abs((counts.get(tenth) || 0) / records.length - 0.1)) {
        tenth = suffix;
      }
    }
    const rows = [['no match', 'ZZZQQQ', false], ['a line that occurs once', 'QUARTZ HOLLOW', false],
                  ['JERSEY CITY (~0.2 %)', 'JERSEY CITY', false], [`${tenth} (~10 %)`, tenth, false],
                  [`${tenth} (~10 %), printed`, tenth, true], ['- (every line)', '-', false],
                  ['- (every line), printed', '-', true]];
    const searchNative = new Map();
    for (const [label, query, print] of rows) {
      const keys = searchKeys(query, print);
      const native = await nativeSeconds(`row-${rows.findIndex((r) => r[0] === label)}`, keys, folder);
      // A row is given a minute: its figure says when it took longer.
      const shown = await searchInThePage(browser, `the row ${label}`, file, keys, ROW_SECONDS);
      if (!shown) continue;
      if (shown.overtime) {
        console.log(`figure: 64 MiB, ${label}: over ${ROW_SECONDS} s in the page, ` +
                    `${native.seconds.toFixed(3)} s native`);
        if (!print) searchNative.set(query, native.seconds);
        continue;
      }
      check(shown.status === 0, `the row ${label}: status ${shown.status}: ${shown.message}`);
      if (print) {
        check(shown.printed === native.printed,
              `the row ${label}: the page printed ${shown.printed?.length} characters, natively ` +
              `${native.printed.length}`);
        const nativePrint = native.seconds - searchNative.get(query);
        console.log(`figure: 64 MiB, ${label}: print ${shown.print.toFixed(3)} s in the page, ` +
                    `${nativePrint.toFixed(3)} s native, ratio ${(shown.print / nativePrint).toFixed(2)}`);
      } else {
        searchNative.set(query, native.seconds);
        console.log(`figure: 64 MiB, ${label}: search ${shown.search.toFixed(3)} s in the page, ` +
                    `${native.seconds.toFixed(3)} s native, ratio ` +
                    `${(shown.search / native.seconds).toFixed(2)}`);
      }
    }
    const alone = await browserReadSeconds(browser, file);
    console.log(`figure: 64 MiB read by the browser alone, in 4 MiB pieces of one stream as the ` +
                `page reads (no search): ${alone.toFixed(3)} s, the least a row takes in the page`);
  } finally {
    await fs.rm(folder, {recursive: true, force: true});
  }
}

// The seconds the browser takes to read a chosen file once from start to end, in
// 4 MiB pieces of one stream into a buffer used again, as the page's file source
// does: the floor under any search of that file in the page.
async function browserReadSeconds(browser, file) {
  const page = await browser.newPage();
  try {
    await page.setContent('<input type="file" id="file">');
    await (await page.$('#file')).uploadFile(file);
    const read = await page.evaluate(async () => {
      const chosen = document.getElementById('file').files[0];
      const started = performance.now();
      const reader = chosen.stream().getReader({mode: 'byob'});
      let buffer = new ArrayBuffer(4 << 20);
      let bytes = 0;
      for (;;) {
        const {value, done} = await reader.read(new Uint8Array(buffer));
        if (done) break;
        bytes += value.length;
        buffer = value.buffer;
      }
      return {bytes, seconds: (performance.now() - started) / 1000, size: chosen.size};
    });
    check(read.bytes === read.size, `the browser read ${read.bytes} of the file's ${read.size} bytes`);
    return read.seconds;
  } finally {
    await page.close();
  }
}

// The demo at max speed in a page that captures nothing, against the native
// program (its whole run, with no pictures).
async function demoPace(browser) {
  const what = 'the demo, timed';
  const keys = scriptOf(Array.from({length: 21}, () => ['text:x']));
  const bare = await runHeadless('demo-timed', vexdemo, {keys, snapshots: false});
  const page = await openPage(browser, `program=demo&speed=max&keys=${encodeURIComponent(keys)}`,
                              {light: true});
  if (await runEnd(page, what)) {
    const end = await page.evaluate(() => ({seconds: (__vexa.end.time - __vexa.firstFrame) / 1000,
                                            frames: __vexa.frames, status: __vexa.end.status}));
    check(end.status === 0, `${what}: status ${end.status}`);
    console.log(`figure: the demo at max speed: ${end.seconds.toFixed(3)} s in the page ` +
                `(${end.frames} frames drawn), ${bare.seconds.toFixed(3)} s native, ratio ` +
                `${(end.seconds / bare.seconds).toFixed(1)}`);
  }
  await page.close();
}

// The snapshots the page gives at the demo's 21 pauses and its end (snapshots=
// events) against the headless host's files, field by field: the JSON (the
// ticks are the real-time host's clock, which follows real time: never behind
// the headless virtual clock), the graphics screen's attributes and the picture.
async function demoSnapshots(browser) {
  const what = 'the demo\'s snapshots';
  const keys = scriptOf(Array.from({length: 21}, () => ['text:x']));
  const headless = await runHeadless('demo-snapshots', vexdemo, {keys});
  const page = await openPage(browser,
                              `program=demo&speed=max&snapshots=events&keys=${encodeURIComponent(keys)}`,
                              {light: true});
  if (await runEnd(page, what)) {
    const results = await page.evaluate(async (expected) => {
      const out = [];
      for (let n = 0; n < Math.max(expected.length, __vexa.snapshots.length); ++n) {
        const shot = __vexa.snapshots[n];
        if (!shot || !expected[n]) {
          out.push({n: n + 1, missing: true});
          continue;
        }
        const json = JSON.parse(shot.json);
        const want = expected[n];
        const differing = [];
        for (const key of new Set([...Object.keys(json), ...Object.keys(want)])) {
          if (key === 'ticks') {
            if (!(json.ticks >= want.ticks)) differing.push('ticks');
          } else if (JSON.stringify(json[key]) !== JSON.stringify(want[key])) {
            differing.push(key);
          }
        }
        const stem = `/ref/demo-snapshots/${String(n + 1).padStart(4, '0')}`;
        if (json.mode === 'graphics') {
          const attr = new Uint8Array(await (await fetch(`${stem}.attr`)).arrayBuffer());
          if (!shot.attributes || attr.length !== shot.attributes.length ||
              attr.some((v, i) => v !== shot.attributes[i])) {
            differing.push('attributes');
          }
        } else if (shot.attributes !== null) {
          differing.push('attributes in text mode');
        }
        const {width, height, rgb} = shot.picture;
        const rgba = new Uint8ClampedArray(width * height * 4);
        for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
          rgba[j] = rgb[i];
          rgba[j + 1] = rgb[i + 1];
          rgba[j + 2] = rgb[i + 2];
          rgba[j + 3] = 255;
        }
        const picture = await __compare(new ImageData(rgba, width, height), `${stem}.png`, null);
        if (picture.sizes !== undefined || picture.differing !== 0) differing.push('picture');
        out.push({n: n + 1, differing});
      }
      return out;
    }, headless.snapshots);
    const same = results.filter((r) => !r.missing && r.differing.length === 0).length;
    for (const r of results) {
      check(!r.missing && r.differing.length === 0,
            `${what}: snapshot ${r.n} ${r.missing ? 'is missing' : `differs in ${r.differing}`}`);
    }
    console.log(`figure: the demo's snapshots: ${same} of ${headless.snapshots.length} (21 pauses ` +
                'and the end) have the headless fields, attributes and picture');
  }
  await page.close();
}

// The page's failures, as headless runs have them: a printer that refuses, a key
// script that runs out, a chosen file that can no longer be read.
async function pageFailures(browser) {
  let what = 'a refusing printer';
  const printKeys = scriptOf([[], ['text:boston', 'Enter'], ['text:x'], ['Enter']]);
  let page = await openPage(browser, `program=finder&speed=max&args=/NOINTRO&printer=refuse&keys=${
                                encodeURIComponent(printKeys)}`, {light: true});
  if (await runEnd(page, what)) {
    const end = await page.evaluate(() => ({status: __vexa.end.status, message: __vexa.end.message,
                                            shown: document.getElementById('status').textContent}));
    check(end.status === 1 && end.message.startsWith('vexwin: cannot print: ') &&
          end.shown === end.message, `${what}: ${JSON.stringify(end)}`);
    console.log(`page failures: a refusing printer ends the run with status 1: ${end.message}`);
  }
  await page.close();

  what = 'a key script that runs out';
  const short = scriptOf([[], ['text:boston', 'Enter'], ['text:x']]);
  const headless = await runHeadless('exhausted', vexwin, {keys: short, args: ['/NOINTRO']});
  page = await openPage(browser, `program=finder&speed=max&args=/NOINTRO&keys_end=end&keys=${
                            encodeURIComponent(short)}`, {light: true});
  if (await runEnd(page, what)) {
    const status = await page.evaluate(() => __vexa.end.status);
    check(status === 2 && headless.status === 2,
          `${what}: status ${status} in the page, ${headless.status} headless`);
    console.log(`page failures: a key script that runs out ends the run with status ${status}, ` +
                `as headless (${headless.status})`);
  }
  await page.close();

  what = 'a chosen file removed before the search';
  const folder = await fs.mkdtemp(path.join(os.tmpdir(), 'gone-'));
  const file = path.join(folder, 'lum.dat');
  await fs.writeFile(file, 'BOSTMA01DS0  617-0100  BOSTON, MA\r\n');
  page = await openPage(browser, 'program=finder&speed=max&args=/NOINTRO', {light: true});
  if (await waitNumber(page, 2, what)) {
    await (await page.$('#data-file')).uploadFile(file);
    await until(page, () => __vexa.data !== null, null, `${what}: the page took the file`);
    await fs.rm(folder, {recursive: true, force: true});
    await page.focus('#screen');
    await page.keyboard.type('BOSTON');
    await page.keyboard.press('Enter');
    if (await runEnd(page, what)) {
      const end = await page.evaluate(() => ({status: __vexa.end.status,
                                              shown: document.getElementById('status').textContent,
                                              refusal: document.getElementById('status').className}));
      const expected = 'vexwin: cannot open lum.dat: No such file or directory';
      check(end.status === 1 && end.shown === expected && end.refusal === 'refusal',
            `${what}: ${JSON.stringify(end)}`);
      console.log(`page failures: a chosen file removed before the search is refused: ${end.shown}`);
    }
  }
  await fs.rm(folder, {recursive: true, force: true});
  await page.close();
}

// The canvas in rooms of two sizes: the largest 4:3 box, its pixels whole
// multiples of the screen's up to the box (nearest neighbour), the rest one
// linear pass.
async function screenSizes(browser) {
  for (const [width, height] of [[1920, 960], [1280, 800]]) {
    const page = await openPage(browser, 'program=finder&speed=max&args=/NOINTRO',
                                {light: true, width, height});
    if (await waitNumber(page, 2, `a ${width} x ${height} window`)) {
      const shown = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const room = document.getElementById('room');
        const box = canvas.getBoundingClientRect();
        return {width: canvas.width, height: canvas.height, boxWidth: box.width,
                boxHeight: box.height, roomWidth: room.clientWidth, roomHeight: room.clientHeight,
                rendering: canvas.style.imageRendering};
      });
      const fits = Math.min(shown.roomWidth, Math.floor(shown.roomHeight * 4 / 3));
      check(Math.abs(shown.boxWidth * 3 - shown.boxHeight * 4) < 4 && fits - shown.boxWidth < 8 &&
            shown.width === 640 * Math.floor(shown.boxWidth / 640) &&
            shown.height === 480 * Math.floor(shown.boxHeight / 480),
            `a ${width} x ${height} window: ${JSON.stringify(shown)}`);
      console.log(`figure: in a ${width} x ${height} window the screen is ` +
                  `${shown.boxWidth} x ${shown.boxHeight} (the room ${shown.roomWidth} x ` +
                  `${shown.roomHeight}; the canvas ${shown.width} x ${shown.height} by whole ` +
                  `factors, then ${shown.rendering === 'auto' ? 'one linear pass' : 'none'})`);
    }
    await page.close();
  }
}

// The Screenshot button gives the keyboard back to the screen: typing after it
// reaches the program, and Enter ends the line instead of taking another
// screenshot.
async function screenshotThenTyping(browser) {
  const what = 'the Screenshot button, then typing';
  const page = await openPage(browser, 'program=finder&speed=max&args=/NOINTRO', {light: true});
  if (await waitNumber(page, 2, what)) {
    await page.click('#screenshot');
    await page.keyboard.type('BOSTON');
    await page.keyboard.press('Enter');
    const ok = await until(page, () => __vexa.waits.length >= 3, null, `${what}: the search`, 10000);
    const focused = await page.evaluate(() => document.activeElement.id);
    check(ok && focused === 'screen', `${what}: the keyboard is on "${focused}"`);
    if (ok) console.log('page: after the Screenshot button, typing BOSTON and Enter searches');
  }
  await page.close();
}

// ---- What the screen says: the clipboard, the live region, the controls.

// The lines of a headless snapshot's text layer, each ended by a line feed: what
// copying that screen gives.
const copiedText = (snapshot) => snapshot.text_layer.lines.map((line) => `${line.text}\n`).join('');

// The finder at its toolbox after a search for BOSTON, typed on the canvas.
async function finderAtTheToolbox(browser, what) {
  const page = await openPage(browser, 'program=finder&speed=max&args=/NOINTRO', {light: true});
  if (!await waitNumber(page, 2, what)) return {page, ok: false};
  await page.focus('#screen');
  await page.keyboard.type('BOSTON');
  await page.keyboard.press('Enter');
  return {page, ok: await waitNumber(page, 4, what)};
}

const statusText = (page) => page.evaluate(() => document.getElementById('status').textContent);
const clipboardText = (page) => page.evaluate(() => navigator.clipboard.readText());

// The Copy button and Ctrl+Shift+C on the screen copy the listing as the
// headless snapshot of the same screen says it, each announced in the status
// line and then the status as it was; the key never reaches the program or the
// browser, and the button gives the keyboard back to the screen.
async function copyText(browser) {
  const what = 'copying';
  const headless = await runHeadless('copy', vexwin,
                                     {keys: '{wait}{wait}BOSTON{Enter}{wait}{wait}', args: ['/NOINTRO']});
  const listing = copiedText(headless.snapshots[3]);
  const lines = listing.split('\n').length - 1;
  check(lines > 40 && listing.includes('BSTNMA02ED0  617-292  BOSTON, MA\n'),
        `${what}: the headless listing has ${lines} lines`);
  await browser.defaultBrowserContext().overridePermissions(
      origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const {page, ok} = await finderAtTheToolbox(browser, what);
  const announced = `vexwin: copied ${lines} lines of text`;
  if (ok) {
    await page.click('#copy');
    await until(page, (text) => document.getElementById('status').textContent === text, announced,
                `${what}: the Copy button's announcement (the status says "${await statusText(page)}")`);
    // The announcement as a screen reader has it: the status's words.
    const status = await page.accessibility.snapshot({root: await page.$('#status'),
                                                      interestingOnly: false});
    check(status && status.role === 'status' && textOf(status) === announced,
          `${what}: the accessibility tree's status is ${JSON.stringify(status)}`);
    check(await clipboardText(page) === listing,
          `${what}: the Copy button copied ${JSON.stringify(await clipboardText(page))}`);
    check(await page.evaluate(() => document.activeElement.id) === 'screen',
          `${what}: the keyboard stays on the Copy button`);
    await until(page, () => document.getElementById('status').textContent ===
                            'vexwin is running: click the screen, then type.',
                null, `${what}: the status as it was, after the announcement`, 10000);

    await page.evaluate(() => navigator.clipboard.writeText('before'));
    await page.keyboard.down('Control');
    await page.keyboard.down('Shift');
    await page.keyboard.press('KeyC');
    await page.keyboard.up('Shift');
    await page.keyboard.up('Control');
    await until(page, (text) => document.getElementById('status').textContent === text, announced,
                `${what}: Ctrl+Shift+C's announcement`);
    check(await clipboardText(page) === listing,
          `${what}: Ctrl+Shift+C copied ${JSON.stringify(await clipboardText(page))}`);
    await sleep(300);
    const state = await page.evaluate(() => ({waits: __vexa.waits.length,
                                              left: __vexa.keysLeftToTheBrowser}));
    check(state.waits === 4 && !state.left.includes('KeyC'),
          `${what}: Ctrl+Shift+C reached the program (${state.waits} waits) or the browser ` +
          `(${state.left})`);
    console.log(`page: the Copy button and Ctrl+Shift+C copy the listing (${lines} lines) as ` +
                'its headless snapshot says it, announced in the status line');
  }
  await page.close();
}

// A line as the accessibility tree gives a paragraph of it: blanks run together.
const asSaid = (line) => line.replace(/\s+/g, ' ').trim();
// The text of an accessibility tree's node: its static texts, joined.
const textOf = (node) => node.role === 'StaticText' ? node.name
                                                    : (node.children || []).map(textOf).join('');

// The live region as Chromium's accessibility tree holds it, at each step of a
// search for BOSTON: each screen's words as they come, a long listing summed up
// (the first ten lines of the burst said, then how many more and the last, as the
// headless transcript of the same keys counts them), and the command the toolbox
// marks as the mark moves. The canvas is an application with a name, every
// control is reached by Tab and has a name, and axe-core finds nothing serious or
// critical, before and after the search.
async function liveRegion(browser) {
  const what = 'the live region';
  const transcript = (await new Promise((resolve) => {
    execFile(vexwin, ['/NOINTRO'], {
      cwd: dataFolder,
      env: {...process.env, VEXA_VIDEO: 'headless', VEXA_SPEED: 'max', VEXA_TRANSCRIPT: '-',
            VEXA_KEYS: '{wait}{wait}BOSTON{Enter}{wait}{wait}{Down}{wait}{Enter}'},
    }, (error, stdout) => resolve(stdout));
  })).split('\n');
  const searching = transcript.findIndex((line) => line.trim() === 'Searching..');
  const complete = transcript.findIndex((line) => line.trim() === 'Search Complete.');
  check(searching >= 0 && complete > searching + 40,
        `${what}: the headless transcript has no listing: ${transcript.slice(0, 20)}`);
  const matches = transcript.slice(searching + 1, complete).map(asSaid);

  const page = await openPage(browser, 'program=finder&speed=max&args=/NOINTRO', {light: true});
  const region = async () => {
    const tree = await page.accessibility.snapshot({root: await page.$('#reader'),
                                                    interestingOnly: false});
    return tree ? {role: tree.role, name: tree.name,
                   said: (tree.children || []).map(textOf)} : null;
  };
  const violations = async (when) => {
    const found = await page.evaluate(async () => {
      const results = await window.axe.run(document, {resultTypes: ['violations']});
      return results.violations.map((v) => ({id: v.id, impact: v.impact, nodes: v.nodes.length}));
    });
    const bad = found.filter((v) => v.impact === 'serious' || v.impact === 'critical');
    check(bad.length === 0, `${what}: axe-core ${when}: ${JSON.stringify(bad)}`);
    console.log(`page: axe-core ${when}: ${found.length === 0 ? 'no violations'
                                                               : JSON.stringify(found)}`);
  };
  if (await waitNumber(page, 2, what)) {
    await page.addScriptTag({content: axe.source});
    await violations('at the prompt');
    let shown = await region();
    check(shown && shown.role === 'log' && shown.name === 'What the screen says',
          `${what}: the region is ${JSON.stringify(shown && {role: shown.role, name: shown.name})}`);
    const said = shown ? shown.said.join('\n') : '';
    for (const words of ['Loading', 'Toolbox', 'Q-Quit', 'City to search for, or QUIT:']) {
      check(said.includes(words), `${what}: "${words}" was not said at the prompt: ${said}`);
    }
    // The screen, the controls: named, and reached by Tab in order.
    const tree = await page.accessibility.snapshot();
    const screen = [];
    (function find(node) {
      if (node.role === 'application') screen.push(node.name);
      for (const child of node.children || []) find(child);
    })(tree);
    check(screen.length === 1 && screen[0] === "The program's screen: click it, then type",
          `${what}: the canvas is ${JSON.stringify(screen)} in the accessibility tree`);
    await page.evaluate(() => document.activeElement.blur());
    const reached = [];
    for (let k = 0; k < 12; ++k) {
      await page.keyboard.press('Tab');
      reached.push(await page.evaluate(() => {
        const element = document.activeElement;
        return element.id || `${element.name}=${element.value}`;
      }));
    }
    for (const control of ['program=finder', 'data-file', 'fullscreen', 'screenshot', 'copy',
                           'restart', 'screen']) {
      check(reached.includes(control), `${what}: Tab never reaches ${control}: ${reached}`);
    }

    await page.focus('#screen');
    await page.keyboard.type('BOSTON');
    await page.keyboard.press('Enter');
    if (await waitNumber(page, 4, what)) {
      shown = await region();
      // The burst since the prompt: the query as it was read, "Searching..", the
      // first matches, to ten lines; then how many more and the last.
      const burst = shown.said.slice(shown.said.indexOf('Searching..') - 1);
      const expected = [burst[0], 'Searching..', ...matches.slice(0, 8),
                        `and ${(matches.length - 8).toLocaleString('en')} more lines`,
                        'Search Complete.', 'P-Print'];
      check(burst[0].endsWith('BOSTON'), `${what}: the query was said as "${burst[0]}"`);
      check(JSON.stringify(burst.slice(0, expected.length)) === JSON.stringify(expected),
            `${what}: the search was said as ${JSON.stringify(burst)}, not ` +
            JSON.stringify(expected));
      await page.keyboard.press('ArrowDown');
      await waitNumber(page, 5, what);
      await until(page, () => {
        const last = document.getElementById('reader').lastElementChild;
        return last !== null && last.textContent === 'Q-Quit';
      }, null, `${what}: the toolbox's mark on Q-Quit is said`);
      shown = await region();
      check(shown.said[shown.said.length - 1] === 'Q-Quit',
            `${what}: the tree's last words are ${JSON.stringify(shown.said.slice(-3))}`);
      await violations('at the listing');
      console.log(`page: the live region says the search in ${burst.length} entries ` +
                  `(${matches.length} matches), then the mark; Tab reaches every control`);
    }
  }
  await page.close();
}

// The site is kept by its service worker: with the server gone, both programs
// still start.
async function offline(browser) {
  const what = 'the page offline';
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(recorder, true);
  await page.goto(`${origin}/index.html?program=finder`);
  const kept = await until(page, async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return registration && registration.active && registration.active.state === 'activated' &&
           navigator.serviceWorker.controller !== null;
  }, null, `${what}: the service worker`);
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel=manifest]');
    const body = await (await fetch(link.href)).json();
    const sizes = [];
    for (const icon of body.icons) {
      const answer = await fetch(new URL(icon.src, link.href));
      const bitmap = await createImageBitmap(await answer.blob());
      sizes.push(`${bitmap.width}x${bitmap.height}` === icon.sizes ? icon.sizes : `bad ${icon.src}`);
    }
    return sizes;
  });
  check(manifest.length >= 2 && manifest.every((size) => !size.startsWith('bad')),
        `${what}: the manifest's icons are ${manifest}`);
  if (kept) {
    const closed = new Promise((resolve) => server.close(resolve));
    server.closeAllConnections();
    await closed;
    for (const program of ['finder', 'demo']) {
      await page.goto(`${origin}/index.html?program=${program}`);
      const started = await until(page, () => __vexa.firstFrame !== null, null,
                                  `${what}: the ${program} starts`, 10000);
      if (started) console.log(`page offline: the ${program} starts from the service worker`);
    }
    await new Promise((resolve) => server.listen(Number(new URL(origin).port), '127.0.0.1', resolve));
  }
  await page.close();
  await context.close();
  console.log(`page: the manifest's icons are ${manifest.join(', ')}`);
}


// The README's sizes of the site are the build's (tools/dev/web-sizes.sh puts
// them there), each within 5 %.
async function readmeSizes() {
  const measured = await fs.readFile(path.join(site, '..', 'site-sizes.txt'), 'utf8');
  const readme = await fs.readFile('README.md', 'utf8');
  const pattern = /The finder comes to about .*? KB compressed\)\./s;
  const written = (pattern.exec(readme) || [''])[0];
  const numbers = (text) => [...text.matchAll(/(\d+) KB/g)].map((m) => Number(m[1]));
  const want = numbers(measured);
  const have = numbers(written);
  check(want.length === 4 && have.length === 4 &&
        want.every((n, i) => Math.abs(have[i] - n) <= 0.05 * n),
        `the README's sizes (${have.join(', ')} KB) are not the build's (${want.join(', ')} KB): ` +
        'run bash tools/dev/web-sizes.sh');
  console.log(`figure: the site's sizes: ${measured.trim()}`);
}

let server = await startServer();
const origin = `http://127.0.0.1:${server.address().port}`;
// No sandbox: CI runs as root, where chromium refuses it. Shared memory from the
// temporary folder: containers often give /dev/shm too little for a browser.
const launchBrowser = () => puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-dev-shm-usage'],
});
async function closeBrowser(browser) {
  if (browser && browser.connected) {
    await browser.close().catch(() => browser.process()?.kill('SIGKILL'));
  }
}
let browser = null;
try {
  await readmeSizes();
  browser = await launchBrowser();
  await loadTimes(browser);
  await demoPauses(browser);
  await finderKeys(browser);
  await ownDataFile(browser);
  await pageControls(browser);
  await demoSnapshots(browser);
  await demoPace(browser);
  await pageFailures(browser);
  await screenSizes(browser);
  await screenshotThenTyping(browser);
  await copyText(browser);
  await liveRegion(browser);
  await offline(browser);
  await searchRows(browser);
  await closeBrowser(browser);
  await bigFiles();
  browser = await launchBrowser();
  await pacingAndIdle(browser);
} catch (error) {
  check(false, `the test stopped: ${error.stack || error}`);
} finally {
  await closeBrowser(browser);
  server.close();
}
console.log(failures === 0 ? 'web test passed' : `web test: ${failures} failures`);
process.exitCode = failures === 0 ? 0 : 1;
