// Every way the page can fail to start says so in one true sentence that names what failed
// and what to do, instead of the window: the program's WebAssembly missing, cut short,
// damaged or broken off in transfer, a script of the site missing or damaged, a security
// policy that forbids WebAssembly, the page opened as a file. The sentence about a browser
// without WebAssembly is kept for that alone. While the program loads, nothing of the
// window shows.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { SITE, launchBrowser, waitFor } from '../support/browser.mjs';
import { bytes, cut, serveFaults, stall, status } from '../support/faults.mjs';

const wasm = readFileSync(join(SITE, 'varlo.wasm'));
const script = readFileSync(join(SITE, 'varlo.js'));
const RELOAD = /: reload the page, or rebuild the site if that does not help\.$/;

// Each failure: the faults the server serves, extra headers, and the sentence expected.
const FAILURES = {
  'varlo.wasm missing': { faults: { 'varlo.wasm': status(404) }, says: [/varlo\.wasm, is missing/, RELOAD] },
  'varlo.wasm cut short': { faults: { 'varlo.wasm': bytes(wasm.subarray(0, wasm.length >> 1)) },
    says: [/varlo\.wasm, is damaged/, RELOAD] },
  'varlo.wasm damaged': { faults: { 'varlo.wasm': bytes(Buffer.alloc(wasm.length, 0x5a)) },
    says: [/varlo\.wasm, is damaged/, RELOAD] },
  'varlo.wasm broken off in transfer': { faults: { 'varlo.wasm': cut(wasm.length >> 2) },
    says: [/varlo\.wasm, did not arrive whole/, RELOAD] },
  'varlo.js missing': { faults: { 'varlo.js': status(404) }, says: [/varlo\.js, is missing/, RELOAD] },
  'varlo.js cut short': { faults: { 'varlo.js': bytes(script.subarray(0, 4000), { type: 'text/javascript' }) },
    says: [/varlo\.js, is damaged/, RELOAD], scriptErrors: true },
  'music.js missing': { faults: { 'music.js': status(404) }, says: [/music\.js, is missing/, RELOAD] },
  "a security policy without 'wasm-unsafe-eval'": {
    headers: { 'Content-Security-Policy': "default-src 'self'" },
    says: [/security policy forbids WebAssembly/, /the host must allow it \(with 'wasm-unsafe-eval' in/],
  },
};

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// What the page shows once it has given up: its sentence, and whether any of the window or
// the steering pad is displayed.
async function shown(page) {
  await waitFor(() => page.evaluate(() => !document.getElementById('failure').hidden), 'a sentence');
  return page.evaluate(() => ({
    sentence: document.getElementById('failure').textContent,
    displayed: ['Form1', 'pad'].filter((id) => getComputedStyle(document.getElementById(id)).display !== 'none'),
  }));
}

function assertOneSentence(sentence, says) {
  assert.match(sentence, /^[A-Z][^]*\.$/, sentence);
  assert.equal(sentence.split(/\.\s/).length, 1, `one sentence: ${sentence}`);
  assert.doesNotMatch(sentence, /browser that runs WebAssembly/);
  for (const pattern of says) assert.match(sentence, pattern);
}

describe('a page that cannot start', () => {
  for (const [what, { faults = {}, headers = {}, says, scriptErrors = false }] of Object.entries(FAILURES)) {
    it(`says what failed and what to do: ${what}`, async () => {
      const site = await serveFaults(SITE, faults, { headers });
      const page = await browser.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(error.message));
      await page.goto(site.url);
      const { sentence, displayed } = await shown(page);
      assertOneSentence(sentence, says);
      assert.deepEqual(displayed, [], 'nothing of the window shows');
      if (!scriptErrors) assert.deepEqual(errors, []);
      await page.close();
      site.close();
    });
  }

  it('opened as a file, says to serve it from a web server', async () => {
    const page = await browser.newPage();
    await page.goto(`file://${resolve(SITE, 'index.html')}`);
    const { sentence, displayed } = await shown(page);
    assertOneSentence(sentence, [/opened as a file/, /any static web server \(make web/]);
    assert.deepEqual(displayed, []);
    await page.close();
  });

  it('shows nothing of the window while the program loads', async () => {
    const site = await serveFaults(SITE, { 'varlo.wasm': stall() });
    const page = await browser.newPage();
    await page.goto(site.url);
    await waitFor(() => page.evaluate(() => typeof createVarlo === 'function'), 'the program loading');
    const boxes = await page.evaluate(() => [...document.body.querySelectorAll('*')].filter((e) => {
      const r = e.getBoundingClientRect();
      return r.width > 0 && r.height > 0;
    }).map((e) => e.id || e.className || e.tagName));
    assert.deepEqual(boxes, [], 'no box on the page');
    await page.close();
    site.close();
  });
});
