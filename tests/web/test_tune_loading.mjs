// tune.mid from a server that fails: the window comes up without waiting for the tune
// whatever its server does (breaks the transfer, never answers, sends slowly, sends far too
// much), a tune over the size limit is refused by its announced size or after its first part
// without being downloaded whole, and nothing goes uncaught.
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { siteFile } from '../../web/site.mjs';
import { SITE, launchBrowser, openPage, viewPixels, waitFor } from '../support/browser.mjs';
import { watchConsole } from '../support/console.mjs';
import { cut, huge, serveFaults, slow, stall } from '../support/faults.mjs';
import { Scene, equalPictures } from '../support/scene.mjs';

// The most a tune may have, as the build wrote it into the page's music script.
const TUNE_LIMIT = Number(readFileSync(join(SITE, siteFile(SITE, 'music.js')), 'utf8').match(/MAX_TUNE_BYTES = Number\('(\d+)'\)/)[1]);
const TUNE = siteFile(SITE, 'tune.mid'); // as the site names it
const TUNE_BYTES = statSync(join(SITE, TUNE)).size;
const MiB = 1024 * 1024;
const HUGE = 1024 * MiB;

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// Runs `check(site, page, lines)` on the page opened with `fault` answering for tune.mid,
// once the window is up.
async function withTune(fault, check) {
  const site = await serveFaults(SITE, { 'tune.mid': fault });
  let page;
  try {
    let lines;
    page = await openPage(browser, site.url, { beforeLoad: async (opened) => { lines = await watchConsole(opened); } });
    assert.equal(await page.$eval('#Form1', (window) => window.hidden), false, 'the window is shown');
    await check(site, page, lines);
  } finally {
    await page?.close();
    site.close();
  }
}

// The page works on: Start shows the first frame, and nothing went uncaught.
async function assertWorks(page) {
  await page.click('#cmdRun');
  const first = new Scene().expected(0, 0, 0, 0);
  await waitFor(async () => equalPictures(await viewPixels(page), first), 'the first frame, exact');
  assert.deepEqual(page.errors, []);
}

describe('the window with a tune from a failing server', () => {
  const waiting = [
    ['a transfer broken partway', cut(1000)],
    ['a server that never answers', stall()],
    ['a server sending 256 bytes a second', slow(256)],
  ];
  for (const [what, fault] of waiting) {
    it(`comes up without waiting for it: ${what}`, () => withTune(fault, async (site, page) => {
      assert.ok(site.sent('tune.mid') < TUNE_BYTES, `the window came after ${site.sent('tune.mid')} bytes of the tune`);
      await assertWorks(page);
    }));
  }

  for (const announce of [true, false]) {
    it(`refuses a 1 GiB tune ${announce ? 'by its announced size' : 'after its first part'}, without fetching it whole`,
      () => withTune(huge(HUGE, { announce }), async (site, page, lines) => {
        const why = announce ? `${HUGE} bytes announced` : `more than ${TUNE_LIMIT} bytes came`;
        await waitFor(() => lines.some((line) => line.text.includes(`${TUNE}: refused: ${why}`)), 'the tune to be refused');
        // The page stopped the transfer. How much the server had sent by then is the page's
        // part and whatever the kernel and the browser read ahead meanwhile: tens of megabytes
        // on a loaded machine, far from the whole.
        assert.ok(site.sent('tune.mid') < HUGE / 2, `${site.sent('tune.mid')} bytes sent`);
        await assertWorks(page);
      }));
  }
});
