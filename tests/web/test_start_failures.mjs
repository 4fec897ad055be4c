// Every way the page can fail to start says so in one true sentence that names what failed
// and what to do, instead of the window (in each engine where engines differ): the program's
// WebAssembly missing, cut short, damaged, broken off in transfer or from another build, a
// script of the site missing or damaged (the page's start-up script included, which no
// script can tell, and the modules it loads), a security policy that forbids WebAssembly,
// the page opened as a file. The sentence about a browser without WebAssembly is kept for
// that alone. A part of the site that has not arrived after 10 s is said to be still
// loading, and the page goes on loading it. While the program loads, nothing of the window
// shows.
// VARLO_ENGINES (comma-separated) names the engines; all three when unset.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { siteFile } from '../../web/site.mjs';
import { SITE, waitFor } from '../support/browser.mjs';
import { ENGINES, launchEngine } from '../support/engines.mjs';
import { bytes, cut, held, serveFaults, stall, status } from '../support/faults.mjs';

const read = (name) => readFileSync(join(SITE, siteFile(SITE, name)));
const wasm = read('varlo.wasm');
const script = read('varlo.js');
const startScript = read('start.js');
const roundTrip = read('round-trip.js');
// A WebAssembly module with nothing in it: it instantiates, and is not the program the
// page's varlo.js was built with (as another build's varlo.wasm is not).
const EMPTY_MODULE = Buffer.from([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00]);
const RELOAD = /: reload the page, or rebuild the site if that does not help\.$/;
const SCRIPTS = /start\.js or a module it loads, is missing or damaged/;
const STILL_LOADING = /^The demo is still loading after 10 seconds.*: it goes on loading, so wait, or reload the page\.$/;
const LATE_MS = 10000;

// Each failure: the faults the server serves, extra headers, the sentence expected, whether
// errors of the page are to be expected, and the engines it is tried in: those whose own
// ways it tries, else Chromium alone (the page's code is the same in each).
const EVERY = ENGINES;
const FAILURES = {
  'varlo.wasm missing': { faults: { 'varlo.wasm': status(404) }, says: [/varlo\.wasm, is missing/, RELOAD] },
  'varlo.wasm cut short': { faults: { 'varlo.wasm': bytes(wasm.subarray(0, wasm.length >> 1)) },
    says: [/varlo\.wasm, is damaged/, RELOAD] },
  'varlo.wasm damaged': { faults: { 'varlo.wasm': bytes(Buffer.alloc(wasm.length, 0x5a)) },
    says: [/varlo\.wasm, is damaged/, RELOAD] },
  'varlo.wasm broken off in transfer': { faults: { 'varlo.wasm': cut(wasm.length >> 2) },
    says: [/varlo\.wasm, did not arrive whole/, RELOAD] },
  'varlo.wasm from another build': { faults: { 'varlo.wasm': bytes(EMPTY_MODULE, { type: 'application/wasm' }) },
    says: [/varlo\.js or varlo\.wasm, is damaged or from another build/, RELOAD], engines: EVERY },
  'varlo.js missing': { faults: { 'varlo.js': status(404) }, says: [/varlo\.js, is missing/, RELOAD] },
  'varlo.js cut short': { faults: { 'varlo.js': bytes(script.subarray(0, 4000), { type: 'text/javascript' }) },
    says: [/varlo\.js, is damaged/, RELOAD], scriptErrors: true },
  'music.js missing': { faults: { 'music.js': status(404) }, says: [/music\.js, is missing/, RELOAD] },
  'start.js missing': { faults: { 'start.js': status(404) }, says: [SCRIPTS, RELOAD], engines: EVERY },
  'start.js cut short': {
    faults: { 'start.js': bytes(startScript.subarray(0, startScript.length >> 1), { type: 'text/javascript' }) },
    says: [SCRIPTS, RELOAD], scriptErrors: true, engines: EVERY,
  },
  'a module missing': {
    faults: { 'page.js': status(404) }, says: [SCRIPTS, RELOAD],
    scriptErrors: true, // Firefox reports the module it did not load as an error of the page
    engines: EVERY,
  },
  'a module that a module imports cut short': {
    faults: { 'round-trip.js': bytes(roundTrip.subarray(0, roundTrip.length >> 1), { type: 'text/javascript' }) },
    says: [SCRIPTS, RELOAD], scriptErrors: true, engines: EVERY,
  },
  "a security policy without 'wasm-unsafe-eval'": {
    headers: { 'Content-Security-Policy': "default-src 'self'" },
    says: [/security policy forbids WebAssembly/, /the host must allow it \(with 'wasm-unsafe-eval' in/],
    scriptErrors: true, // some engines report the refusal as an error of the page
    engines: EVERY,
  },
};

// The sentences the page shows (every .failure element seen), and which of the window and
// the steering pad are displayed.
const SHOWN = () => {
  const seen = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility === 'visible';
  return {
    said: [...document.querySelectorAll('.failure')].filter(seen).map((e) => e.textContent),
    displayed: ['Form1', 'pad'].filter((id) => getComputedStyle(document.getElementById(id)).display !== 'none'),
    now: performance.now(),
  };
};
const SAYS_SOMETHING = () => [...document.querySelectorAll('.failure')]
  .some((e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility === 'visible');

function assertOneSentence(sentence, says) {
  assert.match(sentence, /^[A-Z][^]*\.$/, sentence);
  assert.equal(sentence.split(/\.\s/).length, 1, `one sentence: ${sentence}`);
  assert.doesNotMatch(sentence, /browser that runs WebAssembly/);
  for (const pattern of says) assert.match(sentence, pattern);
}

for (const name of (process.env.VARLO_ENGINES ?? ENGINES.join(',')).split(',')) {
  describe(`a page that cannot start, in ${name}`, () => {
    let engine;
    before(async () => {
      engine = await launchEngine(name);
    });
    after(async () => {
      await engine?.close();
    });

    for (const [what, { faults = {}, headers = {}, says, scriptErrors = false, engines = ['chromium'] }]
      of Object.entries(FAILURES)) {
      if (!engines.includes(name)) continue;
      it(`says what failed and what to do: ${what}`, async () => {
        const site = await serveFaults(SITE, faults, { headers });
        try {
          const tab = await engine.open(site.url, { ready: SAYS_SOMETHING });
          const { said, displayed } = await tab.evaluate(SHOWN);
          assert.equal(said.length, 1, `one sentence shown: ${said.join(' | ')}`);
          assertOneSentence(said[0], says);
          assert.deepEqual(displayed, [], 'nothing of the window shows');
          if (!scriptErrors) assert.deepEqual(await tab.errors(), []);
          await tab.close();
        } finally {
          site.close();
        }
      });
    }

    if (name !== 'firefox') { // Firefox lets a page opened as a file load the site's files
      it('opened as a file, says to serve it from a web server', async () => {
        const tab = await engine.open(`file://${resolve(SITE, 'index.html')}`, { ready: SAYS_SOMETHING });
        const { said, displayed } = await tab.evaluate(SHOWN);
        assert.equal(said.length, 1, said.join(' | '));
        assertOneSentence(said[0], [/opened as a file/, /any static web server \(make web/]);
        assert.deepEqual(displayed, []);
        await tab.close();
      });
    }

    it('starts under a strict security policy that allows WebAssembly and nothing inline', async () => {
      const site = await serveFaults(SITE, {},
        { headers: { 'Content-Security-Policy': "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'" } });
      try {
        const tab = await engine.open(site.url);
        assert.deepEqual((await tab.evaluate(SHOWN)).said, []);
        assert.deepEqual(await tab.errors(), []);
        await tab.close();
      } finally {
        site.close();
      }
    });

    // The part held back: the program's WebAssembly, fetched by the page's script; or, where
    // the engine lets a test watch a page before its load, the page's start-up script, which
    // holds up the rest of the page.
    for (const late of ['varlo.wasm', ...(name === 'webkit' ? [] : ['start.js'])]) {
      it(`says it is still loading when ${late} has not arrived after 10 s, and starts once it has`, async () => {
        const part = held();
        const site = await serveFaults(SITE, { [late]: part.fault });
        try {
          const tab = await engine.open(site.url, {
            ready: () => document.getElementById('loading')?.getClientRects().length > 0
              && getComputedStyle(document.getElementById('loading')).visibility === 'visible',
            whileLoading: late === 'start.js',
          });
          const { said, displayed, now } = await tab.evaluate(SHOWN);
          assert.ok(now >= LATE_MS, `said after ${Math.round(now)} ms`);
          assert.equal(said.length, 1, said.join(' | '));
          assertOneSentence(said[0], [STILL_LOADING]);
          assert.deepEqual(displayed, []);
          part.release();
          await waitFor(() => tab.evaluate(() => document.getElementById('Front') !== null), 'the window', 30000);
          assert.deepEqual((await tab.evaluate(SHOWN)).said, [], 'the window in place of the sentence');
          assert.deepEqual(await tab.errors(), []);
          await tab.close();
        } finally {
          site.close();
        }
      });
    }

    it('shows nothing of the window while the program loads', async () => {
      const site = await serveFaults(SITE, { 'varlo.wasm': stall() });
      try {
        const tab = await engine.open(site.url, { ready: () => typeof createVarlo === 'function' });
        const boxes = await tab.evaluate(() => [...document.body.querySelectorAll('*')].filter((e) => {
          const r = e.getBoundingClientRect();
          return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility === 'visible';
        }).map((e) => e.id || e.className || e.tagName));
        assert.deepEqual(boxes, [], 'no box seen on the page');
        await tab.close();
      } finally {
        site.close();
      }
    });
  });
}
