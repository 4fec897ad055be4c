// The tune in the browser edition, heard through a private sound server: silent until the
// user first acts on the page, then playing with a quiet console; started without holding up
// the page's main thread, even for a tune that piles a hundred thousand events onto one
// instant; resumed by a gesture when the browser suspends it; its sound output let go when it
// ends; and a page that cannot play it (no tune, no SoundFont, no synthesizer) works on in
// silence.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { SITE, hold, launchBrowser, openPage, serveSite, viewPixels, waitFor } from '../support/browser.mjs';
import { shown, watchConsole } from '../support/console.mjs';
import { bytes, serveFaults } from '../support/faults.mjs';
import { longest, traceMainThread } from '../support/mainthread.mjs';
import { midiFile, noteEvents } from '../support/midi.mjs';
import { PulseServer } from '../support/pulse.mjs';
import { Scene, equalPictures } from '../support/scene.mjs';

const LOUD = 500; // a sample this loud is music, not noise
const HEARD_WITHIN = 15000; // ms from the first click; the music loads on a busy machine
const MARIMBA = 12; // a program the page's SoundFont holds
// The page's own work in any one task, processor time.
const TASK_CPU_MS = 50;
// A wait of the main thread on another process (the browser making a sound output, say). On a
// busy machine such a call takes up to a few hundred milliseconds even when the audio system
// is up; starting that system takes a second or more.
const WAIT_MS = 500;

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

const heard = () => waitFor(async () => (await pulse.loudestFor(500)) > LOUD, 'the tune to be heard', HEARD_WITHIN);

// Runs `check(page)` on a page of `site` (then closed, as the site is) in `into`, with its
// console watched (page.console) and every audio context it makes kept in
// window.audioContexts.
async function withMusicPage(site, check, into = browser) {
  let page;
  try {
    let lines;
    page = await openPage(into, site.url, {
      beforeLoad: async (opened) => {
        lines = await watchConsole(opened);
        await opened.evaluateOnNewDocument(() => {
          const Made = window.AudioContext;
          window.audioContexts = [];
          window.AudioContext = class extends Made {
            constructor(...options) {
              super(...options);
              window.audioContexts.push(this);
            }
          };
        });
      },
    });
    page.console = lines;
    await check(page);
  } finally {
    await page?.close();
    site.close();
  }
}

const contextStates = (page) => page.evaluate(() => window.audioContexts.map((context) => context.state));

// A tune of four marimba notes, two seconds long.
const SHORT_TUNE = midiFile([72, 76, 79, 84].flatMap((key) => noteEvents(MARIMBA, key, 480)));

// 100,000 program changes at one instant, each with its status written, and then a marimba
// note: about 300 KB, within every limit of the tune check.
function stormTune() {
  const events = [];
  for (let i = 0; i < 100000; ++i) events.push(0x00, 0xc0, i % 128);
  return midiFile([...events, ...noteEvents(MARIMBA, 72, 480)]);
}

describe('the tune', () => {
  it('waits for the first click on the page, then plays, with nothing on the console', async () => {
    await withMusicPage(await serveSite(), async (page) => {
      assert.equal(await pulse.loudestFor(2000), 0, 'silent before anyone acted on the page');
      await page.click('#cmdRun');
      await heard();
      assert.deepEqual(page.errors, []);
      assert.deepEqual(shown(page.console), []);
    });
  });

  for (const missing of ['tune.mid', 'music/tune.sf2', 'music/libfluidsynth.js']) {
    it(`is left out without ${missing}, and the page works on in silence`, async () => {
      await withMusicPage(await serveSite({ missing: [missing] }), async (page) => {
        await page.click('#cmdRun');
        const first = new Scene().expected(0, 0, 0, 0);
        await waitFor(async () => equalPictures(await viewPixels(page), first), 'the first frame, exact');
        assert.equal(await pulse.loudestFor(3000), 0, 'silence');
        assert.deepEqual(page.errors, []);
      });
    });
  }

  it('lets its sound output go when it ends', async () => {
    await withMusicPage(await serveFaults(SITE, { 'tune.mid': bytes(SHORT_TUNE) }), async (page) => {
      await page.click('#cmdRun');
      await heard();
      await waitFor(async () => (await contextStates(page)).every((state) => state === 'closed') && pulse.streams() === 0,
        'the audio context closed and the sound stream gone', HEARD_WITHIN);
      // A gesture after the end starts nothing again.
      await hold(page, 'ArrowRight', 60);
      assert.deepEqual(await contextStates(page), ['closed']);
      assert.equal(pulse.streams(), 0);
    });
  });

  it('is resumed by the next gesture whenever the browser suspends it before its end', async () => {
    await withMusicPage(await serveSite(), async (page) => {
      await page.click('#cmdRun');
      await heard();
      await hold(page, 'ArrowRight', 60); // a gesture while it plays
      for (const gesture of [() => hold(page, 'ArrowLeft', 60), () => page.click('#Front')]) {
        // As when another application takes the sound output.
        await page.evaluate(() => window.audioContexts.at(-1).suspend());
        assert.deepEqual(await contextStates(page), ['suspended']);
        await gesture();
        await waitFor(async () => (await contextStates(page))[0] === 'running', 'the audio context to resume');
      }
      await heard();
    });
  });
});

describe('starting the music', () => {
  // Traces the page's main thread from the first click until the tune is heard (or for as
  // long as that may take), then checks it was heard.
  async function traceStart(page) {
    let played = true;
    const trace = await traceMainThread(page, async () => {
      await page.click('#cmdRun');
      await heard().catch(() => { played = false; });
    });
    return { ...trace, played };
  }

  function assertNeverHeld(trace) {
    const cpu = longest(trace.tasks, 'cpu');
    assert.ok(cpu <= TASK_CPU_MS, `a task of the page's main thread used ${cpu.toFixed(1)} ms of processor time`);
    const wait = longest(trace.waits, 'wall');
    assert.ok(wait <= WAIT_MS, `the page's main thread waited ${wait.toFixed(1)} ms for another process`);
    assert.ok(trace.played, 'the tune heard');
  }

  it('holds up the main thread no more than briefly, in a browser that has not made sound yet', async () => {
    // A browser of its own: its audio system has not been started by another case.
    const fresh = await launchBrowser({ sound: true, env: pulse.env });
    try {
      await withMusicPage(await serveSite(), async (page) => assertNeverHeld(await traceStart(page)), fresh);
    } finally {
      await fresh.close();
    }
  });

  it('holds up the main thread no more than briefly for 100,000 program changes at one instant', async () => {
    await withMusicPage(await serveFaults(SITE, { 'tune.mid': bytes(stormTune()) }), async (page) => {
      assertNeverHeld(await traceStart(page));
      assert.deepEqual(page.errors, []);
      assert.deepEqual(shown(page.console), []);
    });
  });
});
