// The web host's side in the page (linked into each program's .js as a pre-js, so
// it runs inside the module, beside the program). It holds the screen canvas, the
// keys that arrived, the program's sleeps and the data file; the C++ side
// (web_host.cpp, the device under the real-time host, which also decides when the
// line cursor blinks; web_files.cpp, the data file's reads) calls it as
// Module.vexaHost.
//
// What the page gives the module: canvas (the <canvas> to show the screen on, in
// an element whose size is the room it may take), vexaSettings ({VEXA_SPEED: ...}),
// vexaData (lum.dat as a Blob, a File the person chose, or null) and
// vexaEvent(type, detail), which hears:
//   frame        {first}        a frame was shown (first: the run's first)
//   wait         {number, kind, seconds, show}
//                               a wait of the program begins (numbered from 1, as
//                               headless snapshots are); its screen is shown at the
//                               next animation frame, or at once by show()
//   snapshot     {number, json, attributes, picture}
//                               with VEXA_SNAPSHOTS=events only: at every wait (just
//                               before its wait event) and at the end, the headless
//                               host's snapshot of that moment: its JSON text, the
//                               graphics screen's attributes (a Uint8Array, or
//                               null in text mode) and the picture ({width, height,
//                               rgb: a Uint8Array})
//   print        {blob, lines, text, complete}
//                               a print job ended: the job as a Blob (UTF-8 text),
//                               its lines, its text when it is under 1 MiB (else
//                               null), complete false when it was cut short
//   fullscreen   {}             Alt+Enter or F11 was pressed on the canvas
//   announce     {message}      the host says what a host key did ("copied 49 lines
//                               of text", or why not); an empty message ends it
//   words        {text}         what changed on the screen, in words, for a screen
//                               reader: a line, a text screen's row, the command a
//                               menu marks, how many more lines came
//   ended        {}             the program's run is over; the module exits next
// What the page may do (Module.vexaHost): stop() ends the run as closing the window
// would; setData(blob) puts a new lum.dat in place; screenshot() makes a PNG of
// the screen; copyScreen() copies what the screen says as the copy key does (in
// a click's handler, which lets the page use the clipboard); detach() lets the
// canvas go before another module takes it.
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

  // ---- The screen.
  // The device presents a frame whenever the real-time host shows one; the page
  // draws the latest at the browser's next animation frame, so however often the
  // program presents, the canvas changes at most once a frame. At the end it is
  // drawn at once, and at a wait when the page's script asks (show()). The page
  // blinks the line cursor itself (the program sleeps meanwhile), and a blink
  // repaints only the cursor's cells.

  let pixels = null;  // the latest pixels not yet drawn: {pointer, width, height}
  let cursor = null;  // the latest cursor: {left, top, width, height, color}, or null
  let cursorOn = false;  // the cursor is in the shown half of its blink
  let blinker = 0;  // the timer of the cursor's next blink
  let blinksFrom = 0;  // when the cursor's blink began (shown)
  let shownCursor = null;  // the cursor on the canvas
  let framePending = false;  // an animation frame is asked for
  const BLINK_PHASE_MS = 250;  // shown this long, then hidden as long (device.h)

  // The screen in the canvas, as the window shows it: the box is the largest 4:3
  // box that fits the room (in device pixels); the canvas holds the screen scaled
  // by the largest whole factors that fit the box (each direction on its own, at
  // least 1), without smoothing; only where that is not yet the box (a room of
  // another size, the text screen's 720 x 400) does the browser scale the rest of
  // the way, smoothly, in one pass.
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const room = canvas.parentElement;
    const roomWidth = Math.max(4, Math.floor(room.clientWidth * ratio));
    const roomHeight = Math.max(3, Math.floor(room.clientHeight * ratio));
    let boxWidth = Math.min(roomWidth, Math.floor(roomHeight * 4 / 3));
    boxWidth -= boxWidth % 4;
    const boxHeight = boxWidth * 3 / 4;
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
    shownCursor = null;
    drawCursor();
  }

  function drawCursor() {
    if (!cursor || !cursorOn) return;
    const sx = canvas.width / screen.width;
    const sy = canvas.height / screen.height;
    context.fillStyle = cursor.color;
    context.fillRect(cursor.left * sx, cursor.top * sy, cursor.width * sx, cursor.height * sy);
    shownCursor = cursor;
  }

  // The cells under a cursor that is no longer shown, as the screen has them.
  function drawUnder(box) {
    const sx = canvas.width / screen.width;
    const sy = canvas.height / screen.height;
    context.drawImage(screen, box.left, box.top, box.width, box.height,
                      box.left * sx, box.top * sy, box.width * sx, box.height * sy);
    shownCursor = null;
  }

  const sameBox = (a, b) => a === b || (a !== null && b !== null && a.left === b.left &&
                                        a.top === b.top && a.width === b.width &&
                                        a.height === b.height && a.color === b.color);

  // Draws what was presented and not yet drawn.
  function showLatest() {
    if (pixels !== null) {
      // (No destructuring here: this emscripten's minifier drops it.)
      const pointer = pixels.pointer;
      const width = pixels.width;
      const height = pixels.height;
      pixels = null;
      const resized = screen.width !== width || screen.height !== height;
      if (resized) {
        screen.width = width;
        screen.height = height;
      }
      const rgba = new Uint8ClampedArray(HEAPU8.buffer, pointer, width * height * 4);
      screenContext.putImageData(new ImageData(rgba, width, height), 0, 0);
      if (resized || frames === 0) {
        layout();
      } else {
        draw();
      }
      tell('frame', {first: ++frames === 1});
    } else if (!sameBox(cursorOn ? cursor : null, shownCursor)) {
      if (shownCursor) drawUnder(shownCursor);
      drawCursor();
    }
  }

  function onAnimationFrame() {
    framePending = false;
    showLatest();
  }

  function showWithNextFrame() {
    if (!framePending) {
      framePending = true;
      requestAnimationFrame(onAnimationFrame);
    }
  }

  // The cursor's blink, kept to its phases from when it began, so that timers
  // that come late do not make it drift.
  function blink() {
    const phases = Math.floor((performance.now() - blinksFrom) / BLINK_PHASE_MS);
    cursorOn = phases % 2 === 0;
    blinker = setTimeout(blink, blinksFrom + (phases + 1) * BLINK_PHASE_MS - performance.now());
    showWithNextFrame();
  }

  // A frame with a cursor starts its blink anew, shown; one without ends it.
  function restartBlink() {
    clearTimeout(blinker);
    blinker = 0;
    cursorOn = cursor !== null;
    if (cursor !== null) {
      blinksFrom = performance.now();
      blinker = setTimeout(blink, BLINK_PHASE_MS);
    }
  }

  // Keys typed on the canvas go to the program's host, which keeps Alt+Enter and
  // F11 (full screen) and Ctrl+Shift+C (copy) for itself. Those the programs use
  // never reach the browser; with Ctrl or the system key held, Tab and the other
  // function keys still do, so the page can be left and the browser's own keys
  // keep working.
  const COPY_FLAGS = 1 | 2;  // Shift and Ctrl, as nextKey gives them
  canvas.addEventListener('keydown', (event) => {
    if (event.isComposing) return;
    const hostKey = (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) ||
                    (event.code === 'F11' && !event.ctrlKey && !event.altKey && !event.shiftKey &&
                     !event.metaKey) ||
                    (event.code === 'KeyC' && event.ctrlKey && event.shiftKey && !event.altKey &&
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
  const resizing = new ResizeObserver(() => {
    if (frames > 0) layout();
  });
  resizing.observe(canvas.parentElement);
  showing.signal.addEventListener('abort', () => resizing.disconnect());

  // A sleep of no time lets the browser run its events and ends as soon as it has:
  // a message to itself, which no timer's clamping delays.
  const yielding = new MessageChannel();
  let yielded = null;
  yielding.port1.onmessage = () => {
    const resume = yielded;
    yielded = null;
    if (resume) resume();
  };

  // ---- The data file: a Blob, read in slices where it lies.
  // An open file keeps the Blob it was opened on (a file chosen meanwhile is the
  // next opening's), the slice read last, and, while the file is read in order,
  // the stream that reads the next slices (at most SLICES_AHEAD of them: the
  // page's memory for a file stays a few slices, whatever its size).

  // ---- The print job that is running, in the pieces printed so far.
  const PRINT_TEXT_BYTES = 1 << 20;
  let printParts = [];
  let printBytes = 0;
  let printLines = 0;

  const SLICE_BYTES = 4 << 20;
  const SLICES_AHEAD = 4;
  let data = Module['vexaData'] || null;
  const openFiles = new Map();
  let nextHandle = 1;

  // A failed read in the system's words, as the desktop's refusal gives them.
  function failureWords(error) {
    switch (error && error.name) {
      case 'NotFoundError':
        return 'No such file or directory';
      case 'NotReadableError':
      case 'SecurityError':
        return 'Permission denied';
      default:
        return String((error && error.message) || error || 'Input/output error');
    }
  }

  // A file read in order is read by one stream from where the reader is, slice
  // after slice into one of a few buffers that are used again and again: the
  // page's memory stays the same however much of the file it reads (a Blob's own
  // reads make a new buffer every time, which the garbage collector gives back
  // too late), and one stream at a time keeps the browser's reads flowing
  // (several at once on one file can leave one waiting for ever).
  const buffers = [];

  function giveBack(bytes) {
    if (bytes !== null && bytes.buffer.byteLength === SLICE_BYTES) buffers.push(bytes.buffer);
  }

  // Why a read failed: a stream's failure does not say, a plain read of the same
  // place does.
  function reasonAt(blob, at, error) {
    return blob.slice(at, at + 1).arrayBuffer().then(() => error, (why) => why);
  }

  // Starts reading `file` in order from `at`, up to SLICES_AHEAD slices ahead of
  // the reader: {queue: the slices read, next: where the stream goes on, ...}.
  function startStream(file, at) {
    stopStream(file);
    const blob = file.blob;
    const stream = {queue: [], next: at, ended: false, failure: null, stopped: false,
                    reader: blob.slice(at).stream().getReader({mode: 'byob'}),
                    arrived: null, taken: null};
    file.stream = stream;
    const tell = () => {
      if (stream.arrived) stream.arrived();
      stream.arrived = null;
    };
    (async () => {
      try {
        while (!stream.stopped && stream.next < blob.size) {
          if (stream.queue.length >= SLICES_AHEAD) {
            await new Promise((resume) => { stream.taken = resume; });
            continue;
          }
          const length = Math.min(SLICE_BYTES, blob.size - stream.next);
          let buffer = buffers.pop() || new ArrayBuffer(SLICE_BYTES);
          let filled = 0;
          while (filled < length) {
            const piece = await stream.reader.read(new Uint8Array(buffer, filled, length - filled));
            if (piece.done) break;
            buffer = piece.value.buffer;
            filled += piece.value.length;
          }
          if (stream.stopped) break;
          stream.queue.push({at: stream.next, bytes: new Uint8Array(buffer, 0, filled)});
          stream.next += filled;
          tell();
          if (filled < length) break;  // the file is shorter than it was
        }
      } catch (error) {
        if (!stream.stopped) stream.failure = await reasonAt(blob, stream.next, error);
      }
      stream.ended = true;
      tell();
    })();
    return stream;
  }

  function stopStream(file) {
    const stream = file.stream;
    if (!stream) return;
    file.stream = null;
    stream.stopped = true;
    stream.reader.cancel().catch(() => {});
    if (stream.taken) stream.taken();
    for (const slice of stream.queue) giveBack(slice.bytes);
    stream.queue = [];
  }

  return {
    // A frame: its pixels when they changed, and the line cursor's box when it
    // is on. Drawn at the next animation frame (the first one at once).
    present(pointer, width, height, changed, cursorLeft, cursorTop, cursorWidth, cursorHeight,
            cursorRgb) {
      if (changed || frames === 0 || screen.width !== width || screen.height !== height) {
        pixels = {pointer, width, height};
      }
      cursor = cursorWidth === 0 ? null : {
        left: cursorLeft, top: cursorTop, width: cursorWidth, height: cursorHeight,
        color: '#' + cursorRgb.toString(16).padStart(6, '0'),
      };
      restartBlink();
      if (frames === 0) {
        showLatest();
      } else {
        showWithNextFrame();
      }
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
          yielded = null;
          sleeper = null;
          resolve(woken);
        };
        if (milliseconds === 0) {
          yielded = () => wake(0);
          yielding.port2.postMessage(0);
        } else if (milliseconds > 0) {
          timer = setTimeout(() => wake(0), Math.ceil(milliseconds));
        }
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

    // The wait's screen is drawn with the next animation frame, as every frame is
    // (a program at max speed may begin many waits in one); a script that looks at
    // the canvas as the wait begins has it drawn at once with show().
    waitBegins(kind, seconds) {
      tell('wait', {number: ++waits, kind: kinds[kind], seconds, show: showLatest});
    },

    // A snapshot (VEXA_SNAPSHOTS=events): the JSON's UTF-8, the attributes (none:
    // a null pointer) and the picture's RGB, copied out of the module's memory.
    snapshot(number, json, jsonLength, attributes, attributeLength, rgb, width, height) {
      tell('snapshot', {
        number,
        json: UTF8ToString(json, jsonLength),
        attributes: attributes === 0 ? null : HEAPU8.slice(attributes, attributes + attributeLength),
        picture: {width, height, rgb: HEAPU8.slice(rgb, rgb + width * height * 3)},
      });
    },

    // A piece of the print job that is running, as it is printed.
    printPiece(utf8, length) {
      const piece = HEAPU8.slice(utf8, utf8 + length);
      for (let at = piece.indexOf(10); at >= 0; at = piece.indexOf(10, at + 1)) ++printLines;
      printParts.push(piece);
      printBytes += length;
    },

    printJob(complete) {
      const blob = new Blob(printParts, {type: 'text/plain;charset=utf-8'});
      let text = null;
      if (printBytes < PRINT_TEXT_BYTES) {
        const whole = new Uint8Array(printBytes);
        let at = 0;
        for (const part of printParts) {
          whole.set(part, at);
          at += part.length;
        }
        text = new TextDecoder().decode(whole);
      }
      tell('print', {blob, lines: printLines, text, complete: complete !== 0});
      printParts = [];
      printBytes = 0;
      printLines = 0;
    },

    fullScreen() {
      tell('fullscreen');
    },

    announce(message) {
      tell('announce', {message});
    },

    readOut(text) {
      tell('words', {text});
    },

    // The copy key's text onto the clipboard. The browser answers later: a refusal
    // (no clipboard, no permission, the page not in front) is said as the host
    // says its own announcements.
    copy(text) {
      const refused = (why) => tell('announce', {message: `no copy: ${why}`});
      if (!navigator.clipboard || !navigator.clipboard.writeText) {
        refused('the browser gives this page no clipboard');
        return;
      }
      navigator.clipboard.writeText(text).catch((error) => {
        refused(`the browser refused the clipboard (${(error && error.name) || error})`);
      });
    },

    // For the page's Copy button: the copy key, as if typed on the screen.
    copyScreen() {
      if (typing.signal.aborted) return;
      keys.push({code: 'KeyC', key: 'C', flags: COPY_FLAGS});
      if (sleeper) sleeper.wake();
    },

    runEnds() {
      clearTimeout(blinker);
      showLatest();
      typing.abort();
      tell('ended');
    },

    // The data file (web_files.cpp): a handle of the file the page holds, -1 for
    // none.
    fileOpen() {
      if (data === null) return -1;
      const handle = nextHandle++;
      openFiles.set(handle, {blob: data, at: 0, bytes: null, stream: null, failure: null});
      return handle;
    },

    fileSize(handle) {
      return openFiles.get(handle).blob.size;
    },

    // Copies what the slice read last holds from `at` on: the count, 0 at the
    // end, -1 when the slice must be read first, -2 when reading failed.
    fileCopy(handle, into, room, at) {
      const file = openFiles.get(handle);
      if (file.failure !== null) return -2;
      if (at >= file.blob.size) return 0;
      const bytes = file.bytes;
      if (bytes === null || at < file.at || at > file.at + bytes.length) return -1;
      if (at === file.at + bytes.length) return bytes.length === 0 ? 0 : -1;
      const from = at - file.at;
      const count = Math.min(room, bytes.length - from);
      if (count > 0) HEAPU8.set(bytes.subarray(from, from + count), into);
      return count;
    },

    // Takes the slice that begins at `at` from the file's stream, waiting for it;
    // a read anywhere else starts the stream there.
    async fileLoad(handle, at) {
      const file = openFiles.get(handle);
      let stream = file.stream;
      const first = stream && stream.queue.length > 0 ? stream.queue[0].at : stream && stream.next;
      if (!stream || first !== at) stream = startStream(file, at);
      while (stream.queue.length === 0 && !stream.ended) {
        await new Promise((arrived) => { stream.arrived = arrived; });
      }
      giveBack(file.bytes);
      file.at = at;
      file.bytes = null;
      if (stream.queue.length > 0) {
        file.bytes = stream.queue.shift().bytes;
        if (stream.taken) stream.taken();
        stream.taken = null;
      } else if (stream.failure !== null) {
        file.failure = failureWords(stream.failure);
      } else {
        file.bytes = new Uint8Array(0);  // the file ended here: it is shorter than it was
      }
    },

    fileFailure(handle) {
      return openFiles.get(handle).failure || '';
    },

    fileClose(handle) {
      const file = openFiles.get(handle);
      stopStream(file);
      giveBack(file.bytes);
      openFiles.delete(handle);
    },

    // For the page: a new lum.dat (a Blob). The next opening reads it; a search
    // that is reading the old one reads that to its end.
    setData(blob) {
      data = blob;
    },

    // For the page, before another module takes the canvas: this one lets it go.
    detach() {
      clearTimeout(blinker);
      typing.abort();
      showing.abort();
    },

    // For the page: end the run as closing the window would (status 0), at the
    // program's next wait or pacing sleep.
    stop() {
      stopping = true;
      if (sleeper) sleeper.wake();
    },

    // For the page: a PNG of the screen at its own resolution.
    screenshot() {
      showLatest();
      return new Promise((resolve) => screen.toBlob(resolve, 'image/png'));
    },
  };
})();
