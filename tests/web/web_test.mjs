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
//   - a page waiting at the finder's prompt for 10 s uses almost no processor time
//     (the renderer processes, from /proc).
// Figures for the record are printed as "figure: ..." lines.
//
// Usage: node web_test.mjs SITE VEXWIN VEXDEMO DATA_FOLDER WORK_FOLDER
import {execFile} from 'node:child_process';
import fs from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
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
function recorder() {
  const screen = () => {
    const canvas = document.getElementById('screen');
    return canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
  };
  window.__vexa = {firstFrame: null, waits: [], prints: [], end: null, frames: 0,
                   keysLeftToTheBrowser: [], fullScreens: 0};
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
    __vexa.waits.push({...event.detail, time: performance.now(), screen: screen()});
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

async function openPage(browser, query) {
  const page = await browser.newPage();
  await page.setViewport({width: 1000, height: 800});
  page.on('pageerror', (error) => check(false, `an error in the page: ${error.message}`));
  await page.evaluateOnNewDocument(recorder);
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
const runEnd = (page, what) => until(page, () => __vexa.end !== null, null, `${what}: the end`);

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
    processes.push({pid, type: type ? type[1] : 'browser'});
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
  const use = await cpuUse(browser, 10);
  const renderer = use.renderer || 0;
  console.log(`figure: idle at the prompt for 10 s: renderer ${renderer.toFixed(2)} %, ` +
              `GPU process ${(use['gpu-process'] || 0).toFixed(2)} %, browser ` +
              `${(use.browser || 0).toFixed(2)} % of a core`);
  // Each blink of the cursor (4 a second) costs this headless browser about 0.3 %
  // of a core; a page that drew every frame would use 15 % and more.
  check(renderer < 3, `the idle page's renderer used ${renderer.toFixed(2)} % of a core`);
  await page.keyboard.type('QUIT');
  await page.keyboard.press('Enter');
  if (await runEnd(page, what)) {
    const status = await page.evaluate(() => __vexa.end.status);
    check(status === 0, `${what}: QUIT ended with status ${status}`);
  }
  await page.close();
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
      await page.evaluateOnNewDocument(recorder);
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

const server = await startServer();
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
  browser = await launchBrowser();
  await loadTimes(browser);
  await demoPauses(browser);
  await finderKeys(browser);
  await ownDataFile(browser);
  await pageControls(browser);
  await closeBrowser(browser);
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
