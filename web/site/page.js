// The page's side of the demo. The program (varlo.js and varlo.wasm, built from the same
// core as the desktop program) builds the window's controls through this page object, and
// the page turns the user's clicks and keys into calls of the program's exports. The run
// loop processes the page's pending events once a pass by waiting here for one message
// round trip; while the page is hidden it waits until the page is shown again.
//
// Around the window: the steering pad for touch screens (VarloPad), the zoom that fits the
// window to the screen (VarloFit), the start-up with one sentence for each way it can fail,
// and the service worker that keeps the site for use without the network (sw.js). The
// site's files are named by their content (varlo.<hash>.wasm...): the page loads them by
// the names its index.html lists, so that it only ever loads one build's files.
'use strict';

// One message round trip: the browser handles every event pending before the message comes
// back, input included. Which message turns round sooner depends on the engine: in some a
// message between the two ports of a MessageChannel is the quicker, in others it passes
// through another process (about 0.4 ms) while a message the window posts to itself stays
// in the page (about 0.05 ms). Both are timed at the start and the quicker kept.
// A trip allocates nothing of its own: the loop makes tens of thousands a second, and the
// garbage collections that garbage would bring hold the loop up for milliseconds.
class RoundTrip {
  constructor() {
    this.wake = null;
    const woken = () => {
      const wake = this.wake;
      this.wake = null;
      if (wake) wake();
    };
    const channel = new MessageChannel();
    channel.port1.onmessage = woken;
    const token = 'varlo-round-trip';
    window.addEventListener('message', (event) => {
      if (event.source === window && event.data === token) woken();
    });
    this.ways = [() => channel.port2.postMessage(0), () => window.postMessage(token, '*')];
    this.post = this.ways[0];
    this.choosing = this.choose().then(() => { this.choosing = null; });
  }

  // Calls `resume` when the message is back.
  next(resume) {
    if (this.choosing) {
      this.choosing.then(() => this.next(resume));
      return;
    }
    this.wake = resume;
    this.post();
  }

  trip(post) {
    return new Promise((resolve) => {
      this.wake = resolve;
      post();
    });
  }

  // Each way makes as many round trips as it can in 8 ms, three times in turn, and the way
  // with the most in its best run is kept: a run the machine interrupts counts for nothing,
  // and a run spans many ticks of the browser's coarsened clock (up to 1 ms).
  async choose() {
    const best = this.ways.map(() => 0);
    for (let run = 0; run < 3; ++run) {
      for (const [way, post] of this.ways.entries()) {
        const end = performance.now() + 8;
        let trips = 0;
        for (; performance.now() < end; ++trips) await this.trip(post);
        best[way] = Math.max(best[way], trips);
      }
    }
    this.post = this.ways[best.indexOf(Math.max(...best))];
  }
}

// The keyboard as a source of held keys; each finger on the steering pad is another, named
// by its pointer id (a number).
const KEYBOARD = 'keyboard';

class VarloPage {
  constructor(windowElement) {
    this.window = windowElement;
    this.client = windowElement.querySelector('.client');
    this.controls = [];
    this.tabOrder = []; // the controls in the order the program adds them: the design's tab order
    this.view = null;
    this.shown = () => {}; // called once the window is on the page
    this.module = null;
    this.ended = false;
    this.roundTrip = new RoundTrip();
    this.whenShown = [];
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState !== 'visible') return;
      const waiting = this.whenShown;
      this.whenShown = [];
      for (const resume of waiting) resume();
    });
    // A press that lands on no enabled control (the caption, the window's background, a
    // disabled button, the page around the window) leaves the keyboard focus where it is,
    // as on the desktop; the browser would give it to the page itself.
    const keepFocus = (event) => {
      if (!this.window.hidden && !this.takesFocus(event.target)) event.preventDefault();
    };
    document.addEventListener('pointerdown', keepFocus, true);
    document.addEventListener('mousedown', keepFocus, true);
    this.holders = new Map(); // key code: the sources holding that key down
    // Losing the keyboard lets go of every key (the program lets go of its own: see
    // attach); so does hiding the page, whose key-ups meanwhile never reach it.
    window.addEventListener('blur', () => this.holders.clear());
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState !== 'visible') this.releaseKeys();
    });
    this.pressTaps();
  }

  // Called by the program.

  begin(caption, width, height) {
    document.title = caption;
    this.window.querySelector('.caption').textContent = caption;
    this.client.style.width = `${width}px`;
    this.client.style.height = `${height}px`;
    this.window.hidden = false;
    this.shown();
  }

  addControl(id, kind, name, caption, left, top, width, height, selected) {
    let element;
    let placed;
    if (kind === 'view') {
      element = placed = document.createElement('canvas');
      element.width = width;
      element.height = height;
      element.tabIndex = 0;
      // It takes the keys itself; assistive tools pass them through and name it.
      element.setAttribute('role', 'application');
      element.setAttribute('aria-label', 'Field: the arrow keys steer the character');
      // Drawn through an OffscreenCanvas where the browser has one: its frames go to the
      // screen on their own. A canvas element's changed picture goes with the page's next
      // frame instead, and in some engines (Chromium) that frame holds the page's thread
      // until the compositor has drawn it, about a millisecond in each frame the view
      // changes: a pass that long can miss the tick a step was due at. Kept in main memory,
      // where putImageData is a copy (on an accelerated canvas one costs up to 2 ms in some
      // engines).
      const surface = 'transferControlToOffscreen' in element ? element.transferControlToOffscreen() : element;
      this.view = surface.getContext('2d', { willReadFrequently: true });
      element.addEventListener('keydown', (event) => this.keyboard(event, 1));
      element.addEventListener('keyup', (event) => this.keyboard(event, 0));
    } else if (kind === 'button') {
      element = placed = document.createElement('button');
      element.type = 'button';
      this.label(element, caption);
      element.addEventListener('click', () => this.call('PageClick', id));
    } else {
      placed = document.createElement('label');
      placed.id = `${name}Label`;
      element = document.createElement('input');
      element.type = 'radio';
      element.name = 'pace';
      element.checked = selected;
      placed.append(element);
      this.label(placed, caption);
      element.addEventListener('click', () => this.call('PageClick', id));
    }
    element.id = name;
    Object.assign(placed.style, { left: `${left}px`, top: `${top}px`, width: `${width}px`, height: `${height}px` });
    this.client.append(placed);
    this.controls[id] = element;
    this.tabOrder.push(element);
    this.readInVisualOrder();
  }

  value(id) { return this.controls[id].checked; }

  // A button that had the keyboard focus hands it on to the next control in tab order, as
  // on the desktop; the browser would drop it to the page.
  setEnabled(id, enabled) {
    const control = this.controls[id];
    const hadFocus = document.activeElement === control;
    control.disabled = !enabled;
    if (hadFocus && !enabled) this.focusAfter(control);
  }

  setFocus(id) { this.controls[id].focus({ preventScroll: true }); }

  present(bytes, x, y, width, height) { this.view.putImageData(new ImageData(bytes, width, height), x, y); }

  // Calls `resume` once the page has handled its pending events; while the page is hidden,
  // once it is shown again; once the program has ended, never.
  doEvents(resume) {
    if (this.ended) return;
    if (document.visibilityState !== 'visible') {
      this.whenShown.push(resume);
      return;
    }
    this.roundTrip.next(resume);
  }

  end() {
    this.ended = true;
    return new Promise(() => {});
  }

  // The page's own.

  // A caption's '&' marks its access key: the next letter is underlined and, with the
  // browser's access-key modifier (Alt on Linux), presses the control.
  label(element, caption) {
    const marker = caption.indexOf('&');
    if (marker < 0 || marker + 1 >= caption.length) {
      element.append(caption);
      return;
    }
    const key = document.createElement('u');
    key.textContent = caption[marker + 1];
    element.append(caption.slice(0, marker), key, caption.slice(marker + 2));
    (element.tagName === 'LABEL' ? element.querySelector('input') : element).accessKey = key.textContent.toLowerCase();
  }

  // Assistive tools read the controls as the eye does, row by row from the top, each row
  // from the left; the keyboard visits them in the design's tab order, which is the order
  // of the page's elements.
  readInVisualOrder() {
    const places = [...this.client.children].map((element) => ({ element, box: element.style }))
      .map(({ element, box }) => ({ id: element.id, top: parseFloat(box.top), left: parseFloat(box.left),
        bottom: parseFloat(box.top) + parseFloat(box.height) }))
      .sort((a, b) => a.top - b.top);
    const rows = [];
    for (const place of places) {
      const row = rows[rows.length - 1];
      if (row && place.top < row[0].bottom) row.push(place); else rows.push([place]);
    }
    const order = rows.flatMap((row) => row.sort((a, b) => a.left - b.left)).map((place) => place.id);
    this.client.setAttribute('aria-owns', order.join(' '));
  }

  // Whether a press on `target` gives the keyboard focus to one of the window's controls.
  takesFocus(target) {
    const control = this.controlAt(target);
    return Boolean(control) && !control.disabled;
  }

  // Focuses the first control after `control` in tab order that takes the focus by Tab: an
  // enabled one, and of a group of options only the chosen one.
  focusAfter(control) {
    const at = this.tabOrder.indexOf(control);
    for (let i = 1; i < this.tabOrder.length; ++i) {
      const next = this.tabOrder[(at + i) % this.tabOrder.length];
      if (!next.disabled && (next.type !== 'radio' || next.checked)) {
        next.focus({ preventScroll: true });
        return;
      }
    }
  }

  // A key of the keyboard went down or up on the view. The key's physical name is what the
  // program keeps, so a key comes up as the key it went down as whatever the layout does
  // meanwhile; a repeated key-down while a key is held changes nothing.
  keyboard(event, down) {
    // The arrows would scroll the page.
    if (event.code.startsWith('Arrow')) event.preventDefault();
    this.key(KEYBOARD, down, event.code);
  }

  // `source` (KEYBOARD, or a finger on the steering pad by its pointer id) takes the key
  // `code` (a KeyboardEvent.code) down (`down` true) or lets go of it. Each source holds its
  // own keys: the program has a key down while any source holds it, and up when the last
  // one lets go, so one source never ends another's hold.
  key(source, down, code) {
    if (this.ended || !this.module) return; // no program to hold keys for
    const sources = this.holders.get(code) ?? new Set();
    const wasHeld = sources.size > 0;
    if (down) sources.add(source); else sources.delete(source);
    if (sources.size > 0) this.holders.set(code, sources); else this.holders.delete(code);
    if (wasHeld !== sources.size > 0) this.call('PageKey', down ? 1 : 0, code);
  }

  // Every source lets go of every key.
  releaseKeys() {
    for (const code of this.holders.keys()) this.call('PageKey', 0, code);
    this.holders.clear();
  }

  // The control of the window a press on `target` lands on (an option's label counts as its
  // option), or null.
  controlAt(target) {
    const control = target instanceof Element ? target.closest('canvas, button, label, input') : null;
    const element = control?.tagName === 'LABEL' ? control.querySelector('input') : control;
    return element && this.tabOrder.includes(element) ? element : null;
  }

  // The browser clicks a control only for a tap by the first finger down; a tap by another
  // one (a thumb on the steering pad while the other taps Pause) would press nothing. Such a
  // tap, lifted on the control it went down on, presses the control here as the browser
  // does for a first finger: the control (an enabled one) gets the keyboard focus, then a
  // click. A click the browser makes for that finger after all is dropped: one tap, one
  // press.
  pressTaps() {
    const taps = new Map(); // pointer id of a finger that is not the first: the control under it
    let pressedBy = null; // the pointer id of the last tap pressed here
    document.addEventListener('pointerdown', (event) => {
      if (event.pointerId === pressedBy) pressedBy = null; // a new touch of a reused id
      const control = event.isPrimary ? null : this.controlAt(event.target);
      if (control) taps.set(event.pointerId, control);
    }, true);
    document.addEventListener('pointercancel', (event) => taps.delete(event.pointerId), true);
    document.addEventListener('pointerup', (event) => {
      const control = taps.get(event.pointerId);
      if (!control) return;
      taps.delete(event.pointerId);
      if (control.disabled || this.controlAt(document.elementFromPoint(event.clientX, event.clientY)) !== control) return;
      pressedBy = event.pointerId;
      control.focus({ preventScroll: true });
      control.click();
    }, true);
    document.addEventListener('click', (event) => {
      if (!event.isTrusted || event.pointerId !== pressedBy) return;
      event.preventDefault();
      event.stopImmediatePropagation();
    }, true);
  }

  // Runs an export of the program. A handler that enters the run loop returns at its first
  // pass and goes on between the page's events until the loop ends.
  call(name, ...args) {
    if (this.ended || !this.module) return;
    const types = args.map((a) => (typeof a === 'string' ? 'string' : 'number'));
    this.module.ccall(name, null, types, args, { async: true });
  }

  attach(module) {
    this.module = module;
    window.addEventListener('blur', () => this.call('PageDeactivate'));
    window.addEventListener('pagehide', () => this.call('PageUnload'));
    // A page brought back from the browser's page cache had ended: start it afresh.
    window.addEventListener('pageshow', (event) => { if (event.persisted) location.reload(); });
  }
}

// The steering pad: eight directions, each held down as long as a finger (or any pointer)
// stays on it, as the arrow keys it stands for. Each finger holds the keys of the direction
// under it, as a source of its own (so several fingers hold the keys of all their
// directions, and the keyboard's own keys are apart); a finger that slides to another
// direction lets go of the keys it no longer covers and takes the new ones; one that leaves
// the pad, is lifted or cancelled lets go of all of its own. A hidden page or a lost focus
// lets go of everything.
class VarloPad {
  constructor(element, key) {
    this.element = element;
    this.key = key; // key(source, down, code): the path the keyboard's keys take
    this.fingers = new Map(); // pointer id: the direction under it, or null
    element.addEventListener('pointerdown', (event) => {
      // No focus, selection or emulated mouse events from a press on the pad.
      event.preventDefault();
      // Every move of this pointer comes here, wherever it goes.
      element.setPointerCapture(event.pointerId);
      this.fingers.set(event.pointerId, null);
      this.track(event);
    });
    element.addEventListener('pointermove', (event) => this.track(event));
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      element.addEventListener(type, (event) => this.lift(event.pointerId));
    }
    window.addEventListener('blur', () => this.releaseAll());
    window.addEventListener('pagehide', () => this.releaseAll());
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState !== 'visible') this.releaseAll();
    });
  }

  // The direction under a pointer that is down on the pad.
  track(event) {
    if (!this.fingers.has(event.pointerId)) return;
    const under = document.elementFromPoint(event.clientX, event.clientY);
    const direction = under && this.element.contains(under) ? under.closest('[data-keys]') : null;
    this.cover(event.pointerId, direction);
  }

  lift(pointerId) {
    if (!this.fingers.has(pointerId)) return;
    this.cover(pointerId, null);
    this.fingers.delete(pointerId);
  }

  releaseAll() {
    for (const pointerId of [...this.fingers.keys()]) this.lift(pointerId);
  }

  // Finger `pointerId` now covers `direction` (null: none): it lets go of the keys it no
  // longer covers and takes the new ones.
  cover(pointerId, direction) {
    const was = this.fingers.get(pointerId);
    if (was === direction) return;
    const keys = (covered) => covered?.dataset.keys.split(' ') ?? [];
    for (const code of keys(was)) if (!keys(direction).includes(code)) this.key(pointerId, false, code);
    for (const code of keys(direction)) if (!keys(was).includes(code)) this.key(pointerId, true, code);
    this.fingers.set(pointerId, direction);
    const touched = new Set(this.fingers.values());
    for (const each of this.element.querySelectorAll('[data-keys]')) each.classList.toggle('held', touched.has(each));
  }
}

// The window's zoom: the largest whole zoom, at least 1, at which the whole window fits the
// viewport (with the steering pad beside or below it where the pad is shown). The zoom is
// then taken to the nearest whole number of device pixels per design pixel, so that at any
// device pixel ratio, fractional ones included, every pixel of the view is the same whole
// block of device pixels; the window's corner lies on a device pixel. It follows resizing,
// rotation, page zoom and a change of pointer.
class VarloFit {
  constructor(desk, windowElement, pad) {
    this.desk = desk;
    this.window = windowElement;
    this.pad = pad;
    this.resolution = null;
    addEventListener('resize', () => this.fit());
    matchMedia('(pointer: coarse)').addEventListener('change', () => this.fit());
  }

  fit() {
    if (this.window.hidden) return;
    const ratio = devicePixelRatio || 1;
    const css = (devicePixels) => devicePixels / ratio; // CSS px for whole device pixels
    const margin = css(Math.round(MARGIN * ratio));
    this.window.style.zoom = '';
    this.desk.style.margin = `${margin}px`;
    const unit = this.window.getBoundingClientRect(); // the window at zoom 1
    const padShown = getComputedStyle(this.pad).display !== 'none';
    const pad = padShown ? this.pad.getBoundingClientRect() : null;
    const gap = parseFloat(getComputedStyle(this.desk).columnGap) || 0; // between the window and the pad
    const room = { width: document.documentElement.clientWidth - 2 * margin,
      height: document.documentElement.clientHeight - 2 * margin };
    const largest = Math.max(1, Math.floor(Math.min(room.width / unit.width, room.height / unit.height)));
    // Each whole zoom from the largest down, at the whole device scale nearest to it and at
    // the one below: the first that fits with the pad, else zoom 1 at its nearest.
    let chosen = null;
    for (let zoom = largest; zoom >= 1 && !chosen; --zoom) {
      for (const device of [Math.round(zoom * ratio), Math.floor(zoom * ratio)]) {
        const scale = css(Math.max(1, device));
        const arrangement = this.arrange(unit.width * scale, unit.height * scale, pad, gap, room);
        if (arrangement) {
          chosen = { scale, arrangement };
          break;
        }
      }
    }
    chosen ??= { scale: css(Math.max(1, Math.round(ratio))), arrangement: 'row' };
    this.window.style.zoom = String(chosen.scale);
    this.desk.classList.toggle('column', chosen.arrangement === 'column');
    // Centred across the page, its left edge on a device pixel.
    const width = this.desk.getBoundingClientRect().width;
    const left = Math.max(Math.round(MARGIN * ratio), Math.round(((document.documentElement.clientWidth - width) / 2) * ratio));
    this.desk.style.marginLeft = `${css(left)}px`;
    this.watchResolution(ratio);
  }

  // 'row' with the pad right of the window, 'column' with it below, or null when the
  // window (and the pad) of that size do not fit.
  arrange(width, height, pad, gap, room) {
    if (!pad) return width <= room.width && height <= room.height ? 'row' : null;
    if (width + gap + pad.width <= room.width && Math.max(height, pad.height) <= room.height) return 'row';
    if (Math.max(width, pad.width) <= room.width && height + gap + pad.height <= room.height) return 'column';
    return null;
  }

  // The device pixel ratio can change with no change of size (a window moved to another
  // screen, some page zooms).
  watchResolution(ratio) {
    this.resolution?.removeEventListener('change', this.refit);
    this.refit ??= () => this.fit();
    this.resolution = matchMedia(`(resolution: ${ratio}dppx)`);
    this.resolution.addEventListener('change', this.refit);
  }
}

const MARGIN = 16; // CSS px round the window and the pad, at least

// Why the page could not start, one sentence each: what failed and what to do.
const FAILURE = {
  noWasm: () => 'This demo needs a browser that runs WebAssembly, and this one does not.',
  fromFile: () => 'This page cannot run opened as a file, as the browser does not let it load its program that way: '
    + 'serve its folder with any static web server (make web, in the source tree) and open the address the server gives.',
  policy: () => "This site's security policy forbids WebAssembly, which the demo runs on: the host must allow it "
    + "(with 'wasm-unsafe-eval' in the policy's script-src).",
  file: (name, what) => `A file of the site, ${name}, ${what}: reload the page, or rebuild the site if that does not help.`,
};

// The program's two files, named together when the program fails as it starts: they are
// damaged, or they do not fit each other.
const PROGRAM = 'varlo.js or varlo.wasm';

// The build's files as index.html lists them, { plain name: content name }; set as the page
// starts. A page whose index.html lists none loads them by their plain names.
let siteFiles = {};
const siteFile = (name) => siteFiles[name] ?? name;

function fail(sentence) {
  document.getElementById('Form1').hidden = true;
  document.getElementById('pad').hidden = true;
  document.getElementById('loading')?.remove();
  const failure = document.getElementById('failure');
  if (!failure.hidden) return; // the first failure is the one to tell
  failure.textContent = sentence;
  failure.hidden = false;
}

// The sentence for a file of the site that did not load or did not run, `status` being what
// is known already (an HTTP status, 'damaged', 'incomplete'), else asked of the server.
async function fileFailure(name, status = null) {
  if (location.protocol === 'file:') return FAILURE.fromFile();
  if (status === null) {
    try {
      status = (await fetch(siteFile(name), { method: 'HEAD', cache: 'no-store' })).status;
    } catch {
      status = 'unreachable';
    }
  }
  const what = {
    404: 'is missing',
    410: 'is missing',
    200: 'is damaged',
    damaged: 'is damaged',
    mismatched: 'is damaged or from another build',
    incomplete: 'did not arrive whole',
    unreachable: 'could not be fetched (no connection to the site)',
  }[status] ?? `could not be fetched (the server answered ${status})`;
  return FAILURE.file(name, what);
}

// Whether the page may run WebAssembly: a security policy without 'wasm-unsafe-eval'
// forbids it even where the browser has it. Tried on the smallest module there is, compiled
// and instantiated: some engines compile a module under such a policy and refuse only to
// instantiate it.
function wasmAllowed() {
  try {
    new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00])));
    return true;
  } catch {
    return false;
  }
}

// Fetches and instantiates the program's WebAssembly; a failure rejects with its sentence.
async function instantiateProgram(name, imports) {
  let response;
  try {
    response = await fetch(siteFile(name), { credentials: 'same-origin' });
  } catch {
    throw await fileFailure(name, 'unreachable');
  }
  if (!response.ok) throw await fileFailure(name, response.status);
  let bytes;
  try {
    bytes = await response.arrayBuffer();
  } catch {
    throw await fileFailure(name, 'incomplete');
  }
  try {
    return (await WebAssembly.instantiate(bytes, imports)).instance;
  } catch {
    throw await fileFailure(name, 'damaged');
  }
}

// Keeps the site for use without the network (served over http or https only).
function keepOffline() {
  if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
  navigator.serviceWorker.register('sw.js').catch((error) => console.debug('varlo: kept online only:', error));
}

// The program opens tune.mid by that name, from its working folder, as it starts: the tune
// fetched alongside it is put there if it has come by then. The window never waits for it;
// a tune still on its way means silence.
function putTune(program, tune) {
  const bytes = tune.take();
  if (bytes) program.FS.writeFile('tune.mid', bytes);
}

// Starts the program; every way that can fail ends in one sentence in place of the window.
(function start() {
  // The page's script runs: its own sentence (in index.html, for a script missing or
  // damaged) is not the one to show.
  document.documentElement.classList.add('scripted');
  // Until the window shows, an error anywhere (here, or the program throwing as it starts,
  // as one whose two files do not fit each other does) means a file of the site is not as
  // built. A script that does not parse is told by the check after it has loaded.
  const failed = (error) => {
    console.debug('varlo: the program failed as it started:', error);
    fileFailure(PROGRAM, 'mismatched').then(fail);
  };
  const uncaught = (event) => {
    const error = event.error ?? event.reason;
    if (!(error instanceof SyntaxError)) failed(error);
  };
  window.addEventListener('error', uncaught);
  window.addEventListener('unhandledrejection', uncaught);
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail(FAILURE.noWasm());
    return;
  }
  if (!wasmAllowed()) {
    fail(FAILURE.policy());
    return;
  }
  try {
    siteFiles = JSON.parse(document.getElementById('site-files')?.textContent || '{}');
  } catch {
    fileFailure('index.html', 'damaged').then(fail);
    return;
  }
  if (typeof VarloMusic !== 'function') {
    fileFailure('music.js').then(fail);
    return;
  }
  const tune = new TuneDownload(siteFile('tune.mid'));
  const page = new VarloPage(document.getElementById('Form1'));
  const pad = document.getElementById('pad');
  new VarloPad(pad, (source, down, code) => page.key(source, down, code));
  const fit = new VarloFit(document.getElementById('desk'), page.window, pad);
  page.shown = () => {
    window.removeEventListener('error', uncaught);
    window.removeEventListener('unhandledrejection', uncaught);
    document.getElementById('loading')?.remove();
    pad.hidden = false;
    fit.fit();
  };
  const program = {
    page,
    music: new VarloMusic(siteFile),
    instantiateWasm(imports, receive) {
      // The program runs as it receives its instance: a throw there is a failed start.
      instantiateProgram('varlo.wasm', imports).then((instance) => {
        try {
          receive(instance);
        } catch (error) {
          failed(error);
        }
      }, fail);
      return {};
    },
    preRun: [() => putTune(program, tune)],
  };
  const script = document.createElement('script');
  script.src = siteFile('varlo.js');
  script.onerror = () => fileFailure('varlo.js').then(fail);
  script.onload = () => {
    if (typeof createVarlo !== 'function') {
      fileFailure('varlo.js', 'damaged').then(fail);
      return;
    }
    createVarlo(program).then((module) => {
      page.attach(module);
      keepOffline();
    }, failed);
  };
  document.body.append(script);
}());
