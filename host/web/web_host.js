// The web host's side in the page (linked into each program's .js as a pre-js, so
// it runs inside the module, beside the program). It holds the screen canvas, the
// keys that arrived, the program's sleeps and the data file; the C++ side
// (web_host.cpp, the device under the real-time host, which also decides when the
// line cursor blinks) calls it as Module.vexaHost.
//
// What the page gives the module: canvas (the <canvas> to show the screen on, in
// an element whose size is the room it may take), vexaSettings ({VEXA_SPEED: ...}),
// vexaData (the bytes of lum.dat, or null) and vexaEvent(type, detail), which hears:
//   frame        {first}        a frame was shown (first: the run's first)
//   wait         {number, kind, seconds}
//                               a wait of the program begins (numbered from 1, as
//                               headless snapshots are), its screen already shown
//   print        {text, complete}
//                               a print job ended (complete: false when cut short)
//   fullscreen   {}             Alt+Enter or F11 was pressed on the canvas
//   ended        {}             the program's run is over; the module exits next
// What the page may do (Module.vexaHost): stop() ends the run as closing the window
// would; setData(bytes) puts a new lum.dat in place; screenshot() makes a PNG of
// the screen; detach() lets the canvas go before another module takes it.
Module['vexaHost'] = (function () {
  'use strict';
  const canvas = Module['canvas'];
  const context = canvas.getContext('2d');
  // The emulated screen at its own resolution (640 x 480 or 720 x 400).
  const screen = document.createElement('canvas');
  screen.width = 640;
  screen.height = 480;
  const screenContext = screen.getContext('2d');
  const kinds = ['pause', 'readline', 'waitkeytrap'];

  let cursor = null;  // {left, top, width, height, color} in screen pixels, or null
  let frames = 0;
  let waits = 0;
  let stopping = false;
  let sleeper = null;  // the sleep in progress: its wake()
  const keys = [];  // keydowns not yet taken by the program
  const typing = new AbortController();  // the key listener, until the run ends
  const showing = new AbortController();  // the rest, until the page lets the module go

  function tell(type, detail) {
    if (Module['vexaEvent']) Module['vexaEvent'](type, detail || {});
  }

  // The screen in the canvas: the largest whole multiple of 640 x 480 that fits the
  // room (in device pixels), or the largest 4:3 box when not even one does. The
  // canvas holds the screen scaled by whole factors as far as they fit the box,
  // without smoothing; what is left (the text screen's 720 x 400 in a 4:3 box, a
  // box smaller than the screen) the browser scales smoothly.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const room = canvas.parentElement;
    const roomWidth = Math.max(1, Math.floor(room.clientWidth * ratio));
    const roomHeight = Math.max(1, Math.floor(room.clientHeight * ratio));
    const scale = Math.min(Math.floor(roomWidth / 640), Math.floor(roomHeight / 480));
    let boxWidth = 640 * scale;
    let boxHeight = 480 * scale;
    if (scale === 0) {
      boxWidth = Math.min(roomWidth, Math.floor(roomHeight * 4 / 3));
      boxHeight = Math.floor(boxWidth * 3 / 4);
    }
    const width = screen.width * Math.max(1, Math.floor(boxWidth / screen.width));
    const height = screen.height * Math.max(1, Math.floor(boxHeight / screen.height));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
    canvas.style.width = boxWidth / ratio + 'px';
    canvas.style.height = boxHeight / ratio + 'px';
    canvas.style.imageRendering = width === boxWidth && height === boxHeight ? 'pixelated' : 'auto';
    draw();
  }

  function draw() {
    context.imageSmoothingEnabled = false;
    context.drawImage(screen, 0, 0, canvas.width, canvas.height);
    drawCursor();
  }

  function drawCursor() {
    if (!cursor) return;
    const sx = canvas.width / screen.width;
    const sy = canvas.height / screen.height;
    context.fillStyle = cursor.color;
    context.fillRect(cursor.left * sx, cursor.top * sy, cursor.width * sx, cursor.height * sy);
  }

  // The cell under a cursor that is no longer shown, as the screen has it.
  function drawUnder(box) {
    const sx = canvas.width / screen.width;
    const sy = canvas.height / screen.height;
    context.drawImage(screen, box.left, box.top, box.width, box.height,
                      box.left * sx, box.top * sy, box.width * sx, box.height * sy);
  }

  // Keys typed on the canvas go to the program's host, which keeps Alt+Enter and
  // F11 (full screen) for itself. Those the programs use never reach the
  // browser; with Ctrl or the system key held, Tab and the other function keys
  // still do, so the page can be left and the browser's own keys keep working.
  canvas.addEventListener('keydown', (event) => {
    if (event.isComposing) return;
    const hostKey = (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) ||
                    (event.code === 'F11' && !event.ctrlKey && !event.altKey && !event.shiftKey &&
                     !event.metaKey);
    const state = (name) => event.getModifierState && event.getModifierState(name);
    keys.push({
      code: event.code,
      key: event.key,
      flags: (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
             (event.metaKey ? 8 : 0) | (state('AltGraph') ? 16 : 0) |
             (state('NumLock') ? 32 : 0) | (state('CapsLock') ? 64 : 0) |
             (state('ScrollLock') ? 128 : 0) | (event.repeat ? 256 : 0),
    });
    if (hostKey ||
        (!event.ctrlKey && !event.metaKey && event.code !== 'Tab' && !/^F\d+$/.test(event.code))) {
      event.preventDefault();
    }
    if (sleeper) sleeper.wake();
  }, {signal: typing.signal});
  const resizing = new ResizeObserver(layout);
  resizing.observe(canvas.parentElement);
  showing.signal.addEventListener('abort', () => resizing.disconnect());

  // The data file lives in /data, the program's working directory. A program that
  // reads no files (the demo) is built without a file system.
  // (FS is defined further down the module than this script.)
  const hasFiles = () => typeof FS !== 'undefined';
  Module['preRun'] = [].concat(Module['preRun'] || [], () => {
    if (!hasFiles()) return;
    FS.mkdir('/data');
    FS.chdir('/data');
    if (Module['vexaData']) FS.writeFile('/data/lum.dat', Module['vexaData']);
  });

  return {
    // A frame: its pixels when they changed, and the line cursor's box when it
    // is on. A frame with the same pixels only redraws the cursor's cell.
    present(pointer, width, height, changed, cursorLeft, cursorTop, cursorWidth, cursorHeight,
            cursorRgb) {
      const resized = screen.width !== width || screen.height !== height;
      if (resized) {
        screen.width = width;
        screen.height = height;
      }
      if (changed || resized) {
        const pixels = new Uint8ClampedArray(HEAPU8.buffer, pointer, width * height * 4);
        screenContext.putImageData(new ImageData(pixels, width, height), 0, 0);
      }
      const before = cursor;
      cursor = cursorWidth === 0 ? null : {
        left: cursorLeft, top: cursorTop, width: cursorWidth, height: cursorHeight,
        color: '#' + cursorRgb.toString(16).padStart(6, '0'),
      };
      if (resized || frames === 0) {
        layout();
      } else if (changed) {
        draw();
      } else {
        if (before) drawUnder(before);
        drawCursor();
      }
      if (changed || resized) tell('frame', {first: ++frames === 1});
    },

    // Resolves to 1 when keys are waiting or the run is to stop, else to 0 after
    // `milliseconds` (never, when negative).
    sleep(milliseconds) {
      return new Promise((resolve) => {
        if (stopping || keys.length > 0) {
          resolve(1);
          return;
        }
        let timer = 0;
        const wake = (woken) => {
          clearTimeout(timer);
          sleeper = null;
          resolve(woken);
        };
        if (milliseconds >= 0) timer = setTimeout(() => wake(0), Math.ceil(milliseconds));
        sleeper = {wake: () => wake(1)};
      });
    },

    nextKey(codeOut, codeSize, keyOut, keySize) {
      const next = keys.shift();
      if (!next) return -1;
      stringToUTF8(next.code, codeOut, codeSize);
      stringToUTF8(next.key, keyOut, keySize);
      return next.flags;
    },

    stopRequested() {
      return stopping ? 1 : 0;
    },

    // A VEXA_* setting's value from the page (vexaSettings): its UTF-8 length, -1
    // when it is not set; then the value itself.
    settingLength(name) {
      const value = (Module['vexaSettings'] || {})[name];
      return value === undefined || value === null ? -1 : lengthBytesUTF8(String(value));
    },

    settingCopy(name, out, size) {
      stringToUTF8(String(Module['vexaSettings'][name]), out, size);
    },

    waitBegins(kind, seconds) {
      tell('wait', {number: ++waits, kind: kinds[kind], seconds});
    },

    printJob(text, complete) {
      tell('print', {text, complete: complete !== 0});
    },

    fullScreen() {
      tell('fullscreen');
    },

    runEnds() {
      typing.abort();
      tell('ended');
    },

    // For the page, before another module takes the canvas: this one lets it go.
    detach() {
      typing.abort();
      showing.abort();
    },

    // For the page: end the run as closing the window would (status 0), at the
    // program's next wait or pacing sleep.
    stop() {
      stopping = true;
      if (sleeper) sleeper.wake();
    },

    // For the page: a new lum.dat. It takes the old one's place whole, so a search
    // that is reading the old one reads it to its end.
    setData(bytes) {
      if (!hasFiles()) return;
      FS.writeFile('/data/lum.dat.new', bytes);
      FS.rename('/data/lum.dat.new', '/data/lum.dat');
    },

    // For the page: a PNG of the screen at its own resolution.
    screenshot() {
      return new Promise((resolve) => screen.toBlob(resolve, 'image/png'));
    },
  };
})();
