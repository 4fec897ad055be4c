// The tune in the browser tests: pages whose console and audio contexts are watched, the tune
// heard through a private sound server (pulse.mjs), and small tunes made for the tests.
import { after, before } from 'node:test';
import { launchBrowser, openPage, waitFor } from './browser.mjs';
import { watchConsole } from './console.mjs';
import { midiFile, noteEvents } from './midi.mjs';
import { PulseServer } from './pulse.mjs';

const LOUD = 500; // a sample this loud is music, not noise
export const HEARD_WITHIN = 15000; // ms from the first click; the music loads on a busy machine

// Waits until the sound server plays something loud.
export const heard = (pulse) =>
  waitFor(async () => (await pulse.loudestFor(500)) > LOUD, 'the tune to be heard', HEARD_WITHIN);

// Runs `check(page)` on a page of `site` in `browser` (then closes both), with its console
// watched (page.console) and every audio context it makes kept in window.audioContexts.
export async function withMusicPage(browser, site, check) {
  let page;
  try {
    let lines;
    page = await openPage(browser, site.url, {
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

// The state of each audio context the page has made.
export const contextStates = (page) => page.evaluate(() => window.audioContexts.map((context) => context.state));

const MARIMBA = 12; // a program the page's SoundFont holds
// Four marimba notes, two seconds: long enough to be heard between two recordings.
const MELODY = [72, 76, 79, 84].flatMap((key) => noteEvents(MARIMBA, key, 480));

export const SHORT_TUNE = midiFile(MELODY);

// 100,000 program changes at one instant, each with its status written (about 300 KB,
// within every limit of the tune check), then the melody.
export function stormTune() {
  const events = [];
  for (let i = 0; i < 100000; ++i) events.push(0x00, 0xc0, i % 128);
  return midiFile([...events, ...MELODY]);
}

// For a test file: before its tests, a private sound server and a browser that plays into
// it; after them, both gone. Returns the object that holds them then, as `pulse` and
// `browser`.
export function browserWithSound() {
  const shared = { pulse: null, browser: null };
  before(async () => {
    shared.pulse = await PulseServer.start();
    shared.browser = await launchBrowser({ sound: true, env: shared.pulse.env });
  });
  after(async () => {
    await shared.browser?.close();
    shared.pulse?.stop();
  });
  return shared;
}
