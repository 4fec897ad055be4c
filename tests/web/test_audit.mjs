// What an accessibility auditor finds on the page: axe-core (npm, pinned), with all its
// rules as shipped, on a desktop and on a phone-sized touch screen (the steering pad
// shown), before Start and with the loop running. It must find nothing.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { describe, it } from 'node:test';
import { SITE, buttonsEnabled, waitFor } from '../support/browser.mjs';
import { DESKTOP, PHONE, openOn } from '../support/devices.mjs';
import { servedWithBrowser } from '../support/faults.mjs';

const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

const served = servedWithBrowser(SITE); // the site and a browser, for every test here

// What axe finds on the page as it is now: one line per rule broken, with the elements.
async function audit(page) {
  return page.evaluate(async () => {
    const { violations } = await axe.run();
    return violations.map((rule) => `${rule.id}: ${rule.nodes.map((node) => node.target.join(' ')).join(', ')}`);
  });
}

describe('what an accessibility auditor finds', () => {
  for (const [device, viewport] of Object.entries({ 'a desktop': DESKTOP, 'a phone': PHONE })) {
    it(`finds nothing on ${device}, before Start and while running`, async () => {
      const page = await openOn(served.browser, served.site.url, viewport);
      await page.addScriptTag({ path: AXE });
      assert.deepEqual(await audit(page), [], 'before Start');
      await page.click('#cmdRun');
      await waitFor(async () => (await buttonsEnabled(page))[1], 'the loop running');
      assert.deepEqual(await audit(page), [], 'while running');
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});
