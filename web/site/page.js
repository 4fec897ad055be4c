// The page object: the program (varlo.js and varlo.wasm, built from the same core as the
// desktop program) builds the window's controls through it, and it turns the user's clicks
// and keys into calls of the program's exports. The run loop processes the page's pending
// events once a pass by waiting here for one message round trip; while the page is hidden
// it waits until the page is shown again.
import { RoundTrip } from './round-trip.js';

// The keyboard as a source of held keys; each finger on the steering pad is another, named
// by its pointer id (a number).
const KEYBOARD = 'keyboard';

export class VarloPage {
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
