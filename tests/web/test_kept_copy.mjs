// The site kept for use without the network, opened again over a bad one, in each engine:
// once the service worker keeps the build, the window shows within 3 s whatever the server
// does (server errors, no answer, a stall after the headers, a captive portal's page for
// every address, one file that never comes); a copy deleted while the service worker stays
// is filled again on the next visit with the network there.
// VARLO_ENGINES (comma-separated) names the engines; all three when unset.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { SITE, waitFor } from '../support/browser.mjs';
import { keptFiles } from '../support/builds.mjs';
import { ENGINES, launchEngine } from '../support/engines.mjs';
import { portal, serveFaults, stall, stallAfterHeaders, status } from '../support/faults.mjs';

const WITHIN_MS = 3000;
const KEPT = keptFiles(SITE).length;

// What the server does instead of serving the site.
const NETWORKS = {
  'a server answering 503': { '*': status(503) },
  'a server answering 500': { '*': status(500) },
  'a server that accepts and never answers': { '*': stall() },
  'a server that stalls after the headers': { '*': stallAfterHeaders() },
  "a captive portal's sign-in page for every address": { '*': portal() },
  'varlo.wasm never coming': { 'varlo.wasm': stall() },
};

// Whether the service worker controls the page and keeps the whole build.
const KEEPS_WHOLE = async (files) => Boolean(navigator.serviceWorker.controller)
  && (await Promise.all((await caches.keys()).map(async (name) => (await (await caches.open(name)).keys()).length)))
    .some((count) => count === files);

for (const name of (process.env.VARLO_ENGINES ?? ENGINES.join(',')).split(',')) {
  describe(`the kept copy over a bad network, in ${name}`, () => {
    let engine;
    let site;
    before(async () => {
      engine = await launchEngine(name);
      site = await serveFaults(SITE);
    });
    after(async () => {
      await engine?.close();
      site?.close();
    });

    // Opens the page while the server does `faults`; resolves to the milliseconds from the
    // navigation's start to the window built.
    async function windowAfter(faults) {
      site.change({ faults });
      const tab = await engine.open(site.url);
      const shown = await tab.evaluate(() => performance.now());
      assert.deepEqual(await tab.errors(), []);
      await tab.close();
      site.change({});
      return shown;
    }

    async function keepWhole() {
      const tab = await engine.open(site.url);
      await waitFor(() => tab.evaluate(KEEPS_WHOLE, KEPT), 'the whole build kept', 60000);
      await tab.close();
    }

    it('keeps the build', keepWhole);

    for (const [what, faults] of Object.entries(NETWORKS)) {
      it(`shows the window within 3 s: ${what}`, async () => {
        const shown = await windowAfter(faults);
        assert.ok(shown < WITHIN_MS, `the window after ${Math.round(shown)} ms`);
      });
    }

    it('fills a deleted copy again on the next visit with the network, and shows it over a bad one', async () => {
      const tab = await engine.open(site.url);
      assert.equal(await tab.evaluate(async () => {
        for (const cache of await caches.keys()) await caches.delete(cache);
        return (await caches.keys()).length;
      }), 0);
      await tab.close();
      await keepWhole();
      const shown = await windowAfter({ '*': stall() });
      assert.ok(shown < WITHIN_MS, `the window after ${Math.round(shown)} ms`);
    });
  });
}
