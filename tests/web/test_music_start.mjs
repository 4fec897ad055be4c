// Starting the tune in the browser edition, with the page's main thread traced from the first
// click until the tune is heard: no task of the page's own takes long, and the thread never
// waits long for another process (the browser starting its audio system, say), in a browser
// that has made no sound yet and for a tune that piles 100,000 program changes onto one
// instant.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { SITE, serveSite } from '../support/browser.mjs';
import { shown } from '../support/console.mjs';
import { bytes, serveFaults } from '../support/faults.mjs';
import { longest, traceMainThread } from '../support/mainthread.mjs';
import { browserWithSound, heard, stormTune, withMusicPage } from '../support/music.mjs';

// The page's own work in any one task, processor time.
const TASK_CPU_MS = 50;
// A wait of the main thread on another process (the browser making a sound output, say).
// Making the first sound output while the browser starts its audio system makes the thread
// wait 300 ms to 2 s on these machines; once that system is up, the same call takes tens of
// milliseconds, about a hundred with the machine loaded.
const WAIT_MS = 250;

// A browser of this file's own: the first case runs before anything has started its audio
// system.
const sound = browserWithSound();

// Clicks Start on a page of `site` and checks the main thread from the click until the tune
// is heard.
async function assertStartsWithoutHoldingUp(site) {
  await withMusicPage(sound.browser, site, async (page) => {
    let played = true;
    const trace = await traceMainThread(page, async () => {
      await page.click('#cmdRun');
      await heard(sound.pulse).catch(() => { played = false; });
    });
    const cpu = longest(trace.tasks, 'cpu');
    assert.ok(cpu <= TASK_CPU_MS, `a task of the page's main thread used ${cpu.toFixed(1)} ms of processor time`);
    const wait = longest(trace.waits, 'wall');
    assert.ok(wait <= WAIT_MS, `the page's main thread waited ${wait.toFixed(1)} ms for another process`);
    assert.ok(played, 'the tune heard');
    assert.deepEqual(page.errors, []);
    assert.deepEqual(shown(page.console), []);
  });
}

describe('starting the music', () => {
  it('holds up the main thread no more than briefly, before the browser has started its audio system', async () => {
    await assertStartsWithoutHoldingUp(await serveSite());
  });

  it('plays 100,000 program changes at one instant with a quiet console, holding up nothing', async () => {
    await assertStartsWithoutHoldingUp(await serveFaults(SITE, { 'tune.mid': bytes(stormTune()) }));
  });
});
