// The tune in the browser edition, heard through a private sound server: silent until the
// user first acts on the page, then playing with a quiet console; resumed by a gesture when
// the browser suspends it; its sound output let go when it ends; and a page that cannot play
// it (no tune, no SoundFont, no synthesizer) works on in silence.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { SITE, hold, serveSite, viewPixels, waitFor } from '../support/browser.mjs';
import { shown } from '../support/console.mjs';
import { bytes, serveFaults } from '../support/faults.mjs';
import { HEARD_WITHIN, browserWithSound, SHORT_TUNE, contextStates, heard, withMusicPage } from '../support/music.mjs';
import { Scene, equalPictures } from '../support/scene.mjs';

const sound = browserWithSound();

describe('the tune', () => {
  it('waits for the first click on the page, then plays, with nothing on the console', async () => {
    await withMusicPage(sound.browser, await serveSite(), async (page) => {
      assert.equal(await sound.pulse.loudestFor(2000), 0, 'silent before anyone acted on the page');
      await page.click('#cmdRun');
      await heard(sound.pulse);
      assert.deepEqual(page.errors, []);
      assert.deepEqual(shown(page.console), []);
    });
  });

  for (const missing of ['tune.mid', 'music/tune.sf2', 'music/libfluidsynth.js']) {
    it(`is left out without ${missing}, and the page works on in silence`, async () => {
      await withMusicPage(sound.browser, await serveSite({ missing: [missing] }), async (page) => {
        await page.click('#cmdRun');
        const first = new Scene().expected(0, 0, 0, 0);
        await waitFor(async () => equalPictures(await viewPixels(page), first), 'the first frame, exact');
        assert.equal(await sound.pulse.loudestFor(3000), 0, 'silence');
        assert.deepEqual(page.errors, []);
      });
    });
  }

  it('lets its sound output go when it ends', async () => {
    await withMusicPage(sound.browser, await serveFaults(SITE, { 'tune.mid': bytes(SHORT_TUNE) }), async (page) => {
      await page.click('#cmdRun');
      await heard(sound.pulse);
      await waitFor(async () => (await contextStates(page)).every((state) => state === 'closed') && sound.pulse.streams() === 0,
        'the audio context closed and the sound stream gone', HEARD_WITHIN);
      // A gesture after the end starts nothing again.
      await hold(page, 'ArrowRight', 60);
      assert.deepEqual(await contextStates(page), ['closed']);
      assert.equal(sound.pulse.streams(), 0);
    });
  });

  it('is resumed by the next gesture whenever the browser suspends it before its end', async () => {
    await withMusicPage(sound.browser, await serveSite(), async (page) => {
      await page.click('#cmdRun');
      await heard(sound.pulse);
      await hold(page, 'ArrowRight', 60); // a gesture while it plays
      for (const gesture of [() => hold(page, 'ArrowLeft', 60), () => page.click('#Front')]) {
        // As when another application takes the sound output.
        await page.evaluate(() => window.audioContexts.at(-1).suspend());
        assert.deepEqual(await contextStates(page), ['suspended']);
        await gesture();
        await waitFor(async () => (await contextStates(page))[0] === 'running', 'the audio context to resume');
      }
      await heard(sound.pulse);
    });
  });
});
