// The page: picks the program, runs it on the canvas (a fresh instance of its
// module for every run), holds the data file, shows print jobs and how a run
// ended. The host's side of a run is web_host.js, inside each module.
//
// The address sets up runs as the environment does on the desktop:
//   program=finder|demo   which program runs (the picker changes it)
//   args=...              the command line (for example args=/NOINTRO)
//   speed=max, keys=...   any other name is a VEXA_* setting: VEXA_SPEED, VEXA_KEYS;
//                         for test drivers also printer=refuse, keys_end=end and
//                         snapshots=events (host/web/web_platform.cpp)
// What the page tells (for scripts and tests), as events on window:
//   vexa:frame, vexa:wait, vexa:print, vexa:snapshot, vexa:announce, vexa:words
//              as web_host.js tells them, with the program
//   vexa:end   {program, status, message, output}   a run ended and how
//   vexa:data  {name, size, milliseconds}   a data file was taken, and how long
//              that took from the choice

const PROGRAMS = {
  finder: {name: 'vexwin', script: './vexwin.js'},
  demo: {name: 'vexdemo', script: './vexdemo.js'},
};

const query = new URLSearchParams(location.search);
const commandLine = (query.get('args') || '').split(/\s+/).filter((word) => word !== '');
const settings = {};
for (const [name, value] of query) {
  if (name !== 'program' && name !== 'args') settings['VEXA_' + name.toUpperCase()] = value;
}

const canvas = document.getElementById('screen');
const room = document.getElementById('room');
const statusLine = document.getElementById('status');
const dataName = document.getElementById('data-name');
const jobList = document.getElementById('jobs');
const printerLink = document.getElementById('printer-link');
const reader = document.getElementById('reader');

let chosen = query.get('program') === 'demo' ? 'demo' : 'finder';
let data = null;  // lum.dat as a Blob (read where it lies), or null when there is none
let dataVersion = 0;
let run = null;  // the latest run: {program, instance, ended, done, output, errors}
let jobCount = 0;
let shotCount = 0;

function tell(type, detail) {
  window.dispatchEvent(new CustomEvent('vexa:' + type, {detail}));
}

function setStatus(text, kind) {
  statusLine.textContent = text;
  statusLine.className = kind || '';
}

// The live region (role log): what changed on the screen, in words, each entry
// a paragraph that a screen reader speaks as it comes; the latest few are kept.
const READER_ENTRIES = 200;

function readOut(text) {
  const entry = document.createElement('p');
  entry.textContent = text;
  reader.append(entry);
  while (reader.childElementCount > READER_ENTRIES) reader.firstElementChild.remove();
}

// A host key's announcement in the status line (which a screen reader speaks
// too), until the host ends it; then what the line said before.
function announce(thisRun, message) {
  if (thisRun !== run || thisRun.ended) return;
  setStatus(message ? `${thisRun.program.name}: ${message}` : thisRun.statusText,
            message.startsWith('no copy') ? 'refusal' : '');
}

function download(blob, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// A print job in the printer panel: its title, a link that saves it whole, and
// its text (the first 256 KiB of a bigger one, read from the job as it is shown).
const SHOWN_JOB_BYTES = 256 * 1024;

function showJob(program, job) {
  document.getElementById('no-jobs').hidden = true;
  const number = ++jobCount;
  const item = document.createElement('li');
  const title = document.createElement('span');
  title.textContent = `Job ${number}: ${program.name}, ${job.lines} line${job.lines === 1 ? '' : 's'}` +
                      (job.complete ? '' : ' (cut short)');
  const save = document.createElement('a');
  save.textContent = 'save';
  save.href = URL.createObjectURL(job.blob);
  save.download = `${program.name}-job-${number}.txt`;
  const body = document.createElement('pre');
  if (job.text !== null && job.blob.size <= SHOWN_JOB_BYTES) {
    body.textContent = job.text;
  } else {
    job.blob.slice(0, SHOWN_JOB_BYTES).text().then((text) => {
      body.textContent = text + `\n… (${job.blob.size.toLocaleString('en')} bytes in all: save it ` +
                         'to see the rest)';
    });
  }
  item.append(title, save, body);
  jobList.append(item);
  printerLink.hidden = false;
  printerLink.textContent = `Printer: ${number} job${number === 1 ? '' : 's'}, below`;
}

function ended(thisRun, status) {
  if (thisRun.ended) return;
  thisRun.ended = true;
  const message = thisRun.errors.join('\n');
  if (thisRun === run) {
    if (message) {
      setStatus(message, 'refusal');
    } else {
      setStatus(`${thisRun.program.name} ended (status ${status}).`);
    }
  }
  tell('end', {program: thisRun.program.name, status, message,
               output: thisRun.output.join('\n')});
  thisRun.finish();
}

// Ends the run that is going (as closing its window would) and starts the chosen
// program anew.
async function startRun() {
  const previous = run;
  const program = PROGRAMS[chosen];
  const thisRun = {program, instance: null, ended: false, output: [], errors: [], statusText: ''};
  thisRun.done = new Promise((resolve) => { thisRun.finish = resolve; });
  run = thisRun;
  if (previous) {
    if (previous.instance && !previous.ended) previous.instance.vexaHost.stop();
    await previous.done;
    if (previous.instance) previous.instance.vexaHost.detach();
  }
  if (run !== thisRun) return;  // another start came meanwhile
  thisRun.statusText = `${program.name} is running: click the screen, then type.`;
  setStatus(thisRun.statusText);
  const version = dataVersion;
  try {
    const create = (await import(program.script)).default;
    thisRun.instance = await create({
      canvas,
      arguments: commandLine,
      vexaSettings: settings,
      vexaData: data,
      vexaEvent: (type, detail) => {
        if (type === 'print') showJob(program, detail);
        if (type === 'fullscreen') toggleFullScreen();
        if (type === 'words') readOut(detail.text);
        if (type === 'announce') announce(thisRun, detail.message);
        tell(type, {...detail, program: program.name});
      },
      print: (line) => thisRun.output.push(line),
      printErr: (line) => thisRun.errors.push(line),
      onExit: (status) => ended(thisRun, status),
    });
    if (dataVersion !== version && data && !thisRun.ended) thisRun.instance.vexaHost.setData(data);
  } catch (error) {
    thisRun.errors.push(`${program.name} could not be started: ${error.message || error}`);
    ended(thisRun, null);
  }
  canvas.focus();
}

function choose(key) {
  chosen = key;
  for (const input of document.querySelectorAll('input[name=program]')) {
    input.checked = input.value === key;
  }
  const address = new URL(location.href);
  address.searchParams.set('program', key);
  history.replaceState(null, '', address);
}

function toggleFullScreen() {
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else {
    room.requestFullscreen().then(() => canvas.focus(), () => {});
  }
}

function describeData(name) {
  dataName.textContent = data === null ? 'none: choose a file'
                                       : `${name}, ${data.size.toLocaleString('en')} bytes`;
}

// A chosen file is read where it lies, a slice at a time as the program reads it:
// taking it reads nothing.
function useFile(file, chosenAt) {
  data = file;
  ++dataVersion;
  describeData(file.name);
  if (run && run.instance && !run.ended) run.instance.vexaHost.setData(data);
  tell('data', {name: file.name, size: file.size, milliseconds: performance.now() - chosenAt});
  canvas.focus();
}

async function loadSample() {
  try {
    const response = await fetch('lum.dat');
    if (!response.ok) throw new Error(response.statusText);
    data = await response.blob();
    describeData('the bundled sample');
  } catch (error) {
    data = null;
    describeData();
  }
}

for (const input of document.querySelectorAll('input[name=program]')) {
  input.addEventListener('change', () => {
    choose(input.value);
    startRun();
  });
}
document.getElementById('restart').addEventListener('click', () => startRun());
document.getElementById('fullscreen').addEventListener('click', toggleFullScreen);
// The keyboard goes back to the screen, so that typing goes on where it was (and
// Enter does not take another screenshot).
document.getElementById('screenshot').addEventListener('click', async () => {
  canvas.focus();
  if (!run || !run.instance) return;
  download(await run.instance.vexaHost.screenshot(), `${run.program.name}-${++shotCount}.png`);
});
// Copies what the screen says as Ctrl+Shift+C on the screen does, and gives the
// keyboard back to the screen.
document.getElementById('copy').addEventListener('click', () => {
  canvas.focus();
  if (run && run.instance && !run.ended) run.instance.vexaHost.copyScreen();
});
document.getElementById('data-file').addEventListener('change', (event) => {
  if (event.target.files.length > 0) useFile(event.target.files[0], event.timeStamp);
});
canvas.addEventListener('pointerdown', () => canvas.focus());

// A run ends by exit(), which unwinds the program by throwing the module's
// ExitStatus; once the program has slept, that reaches the page as an unhandled
// rejection. It is no fault.
window.addEventListener('unhandledrejection', (event) => {
  if (event.reason && event.reason.name === 'ExitStatus') event.preventDefault();
});

// The screen takes the window's height below the header.
function fitRoom() {
  const header = document.querySelector('header');
  document.documentElement.style.setProperty(
      '--room-height', `${Math.max(240, window.innerHeight - header.offsetHeight)}px`);
}
window.addEventListener('resize', fitRoom);
new ResizeObserver(fitRoom).observe(document.querySelector('header'));

// A file dropped anywhere on the page becomes the data file.
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', (event) => {
  if (event.relatedTarget === null) document.body.classList.remove('dropping');
});
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dropping');
  if (event.dataTransfer.files.length > 0) useFile(event.dataTransfer.files[0], event.timeStamp);
});

// Kept for use without the network: the service worker holds the site once it
// has been visited (service_worker.js).
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('service_worker.js').catch(() => {});
}

choose(chosen);
await loadSample();
startRun();
