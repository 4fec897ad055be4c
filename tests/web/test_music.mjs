// The tune in the browser edition, heard through a private sound server: silent until the
// user first acts on the page, then playing; and a page that cannot play it (no tune, no
// SoundFont, no synthesizer) works on in silence.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { launchBrowser, openPage, serveSite, viewPixels, waitFor } from '../support/browser.mjs';
import { PulseServer } from '../support/pulse.mjs';
import { Scene, equalPictures } from '../support/scene.mjs';

const LOUD = 500; // a sample this loud is music, not noise

let pulse;
let browser;
before(async () => {
  pulse = await PulseServer.start();
  browser = await launchBrowser({ sound: true, env: pulse.env });
});
after(async () => {
  await browser?.close();
  pulse?.stop();
});

describe('the tune', () => {
  it('waits for the first click on the page, then plays', async () => {
    const site = await serveSite();
    const page = await openPage(browser, site.url);
    assert.equal(await pulse.loudestFor(2000), 0, 'silent before anyone acted on the page');
    await page.click('#cmdRun');
    await waitFor(async () => (await pulse.loudestFor(500)) > LOUD, 'the tune to be heard', 15000);
    assert.deepEqual(page.errors, []);
    await page.close();
    site.close();
  });

  for (const missing of ['tune.mid', 'music/tune.sf2', 'music/libfluidsynth.js']) {
    it(`is left out without ${missing}, and the page works on in silence`, async () => {
      const site = await serveSite({ missing: [missing] });
      const page = await openPage(browser, site.url);
      await page.click('#cmdRun');
      const first = new Scene().expected(0, 0, 0, 0);
      await waitFor(async () => equalPictures(await viewPixels(page), first), 'the first frame, exact');
      assert.equal(await pulse.loudestFor(3000), 0, 'silence');
      assert.deepEqual(page.errors, []);
      await page.close();
      site.close();
    });
  }
});
