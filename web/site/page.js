// The page's side of the demo. The program (varlo.js and varlo.wasm, built from the same
// core as the desktop program) builds the window's controls through this page object, and
// the page turns the user's clicks and keys into calls of the program's exports. The run
// loop processes the page's pending events once a pass by waiting here for one message
// round trip; while the page is hidden it waits until the page is shown again.
'use strict';

class VarloPage {
  constructor(windowElement) {
    this.window = windowElement;
    this.client = windowElement.querySelector('.client');
    this.controls = [];
    this.view = null;
    this.module = null;
    this.ended = false;
    this.wake = null;
    this.whenShown = [];
    this.channel = new MessageChannel();
    this.channel.port1.onmessage = () => {
      const wake = this.wake;
      this.wake = null;
      if (wake) wake();
    };
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState !== 'visible') return;
      const waiting = this.whenShown;
      this.whenShown = [];
      for (const resume of waiting) resume();
    });
  }

  // Called by the program.

  begin(caption, width, height) {
    document.title = caption;
    this.window.querySelector('.caption').textContent = caption;
    this.client.style.width = `${width}px`;
    this.client.style.height = `${height}px`;
    this.window.hidden = false;
  }

  addControl(id, kind, name, caption, left, top, width, height, selected) {
    let element;
    let placed;
    if (kind === 'view') {
      element = placed = document.createElement('canvas');
      element.width = width;
      element.height = height;
      element.tabIndex = 0;
      this.view = element.getContext('2d');
      element.addEventListener('keydown', (event) => this.key(event, 1));
      element.addEventListener('keyup', (event) => this.key(event, 0));
    } else if (kind === 'button') {
      element = placed = document.createElement('button');
      element.type = 'button';
      this.label(element, caption);
      element.addEventListener('click', () => this.call('PageClick', id));
    } else {
      placed = document.createElement('label');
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
  }

  value(id) { return this.controls[id].checked; }

  setEnabled(id, enabled) { this.controls[id].disabled = !enabled; }

  setFocus(id) { this.controls[id].focus({ preventScroll: true }); }

  present(bytes, x, y, width, height) { this.view.putImageData(new ImageData(bytes, width, height), x, y); }

  doEvents() {
    if (this.ended) return this.end();
    if (document.visibilityState !== 'visible') {
      return new Promise((resume) => this.whenShown.push(resume));
    }
    return new Promise((resume) => {
      this.wake = resume;
      this.channel.port2.postMessage(0);
    });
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

  // A key went down or up on the view. The key's physical name is what the program keeps,
  // so a key comes up as the key it went down as whatever the layout does meanwhile; a
  // repeated key-down while a key is held changes nothing there.
  key(event, down) {
    const shift = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
    // The arrows would scroll the page.
    if (event.code.startsWith('Arrow')) event.preventDefault();
    this.call('PageKey', down, event.code, shift);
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

// The program opens tune.mid by that name, from its working folder, as it starts: the tune
// fetched alongside it is put there if it has come by then. The window never waits for it;
// a tune still on its way means silence.
function putTune(program, tune) {
  const bytes = tune.take();
  if (bytes) program.FS.writeFile('tune.mid', bytes);
}

(function start() {
  const sorry = document.getElementById('noWasm');
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    sorry.hidden = false;
    return;
  }
  const tune = new TuneDownload('tune.mid');
  const page = new VarloPage(document.getElementById('Form1'));
  const program = {
    page,
    music: new VarloMusic(),
    preRun: [() => putTune(program, tune)],
  };
  const script = document.createElement('script');
  script.src = 'varlo.js';
  script.onload = () => {
    createVarlo(program).then((module) => page.attach(module), () => {
      page.window.hidden = true;
      sorry.hidden = false;
    });
  };
  document.body.append(script);
}());
