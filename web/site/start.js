// The page's start-up: it loads the page's modules (the page object, the steering pad, the
// fit), the program (varlo.js and varlo.wasm, built from the same core as the desktop
// program) and the service worker that keeps the site for use without the network (sw.js),
// with one sentence for each way the start can fail. The site's files are named by their
// content (varlo.<hash>.wasm...): the page loads them by the names its index.html lists, so
// that it only ever loads one build's files, and the build writes those names into the
// modules' imports (web/site.mjs).
// A classic script, not a module: the browser reads no further into index.html until it has
// run, so index.html's sentence for the page's scripts, just after this script's tag, is
// shown by the style alone exactly when this script did not run (a module would run only
// once the page is read, too late to tell a missing script from a slow one). The modules it
// loads itself, and it says that sentence when one of them does not load.
'use strict';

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

// The sentence for a script of the page (this one, or a module it loads) missing or damaged:
// index.html's own, which its style shows while this script has not run.
function scriptFailure() {
  if (location.protocol === 'file:') return FAILURE.fromFile();
  return document.querySelector('.unscripted').textContent;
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
(async function start() {
  // The page's script runs: index.html's sentence for its scripts missing or damaged is
  // not the one to show, unless a module does not load (below).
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
  // The program's script loads while the modules do.
  const programLoaded = new Promise((resolve) => {
    const script = document.createElement('script');
    script.src = siteFile('varlo.js');
    script.onerror = () => fileFailure('varlo.js').then(fail);
    script.onload = resolve;
    document.body.append(script);
  });
  let modules;
  try {
    modules = await Promise.all([import('./page.js'), import('./pad.js'), import('./fit.js')]);
  } catch (error) {
    console.debug('varlo: a module of the page did not load:', error);
    fail(scriptFailure());
    return;
  }
  const [{ VarloPage }, { VarloPad }, { VarloFit }] = modules;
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
  await programLoaded;
  if (typeof createVarlo !== 'function') {
    fileFailure('varlo.js', 'damaged').then(fail);
    return;
  }
  createVarlo(program).then((module) => {
    page.attach(module);
    keepOffline();
  }, failed);
}());
