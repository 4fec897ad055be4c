// The page in each browser engine, the same checks in each (tests/support/engines.mjs): the
// tune heard through a private sound server only after the first click, the first frame
// exact, a walk at each pace with the view equal to the frame composed here from the
// committed pictures, Escape, Pause then Start, Start and Pause by the engine's access
// keys, every key let go when the page loses the
// keyboard, and its thread idle while the page is hidden. One browser for all of them.
// VARLO_ENGINES (comma-separated) names the engines; all three when unset.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { pause, serveSite, waitFor } from '../support/browser.mjs';
import { design, STEP_MS } from '../support/design.mjs';
import { ACCESS_KEY_MODIFIERS, ENGINES, launchEngine } from '../support/engines.mjs';
import { PulseServer } from '../support/pulse.mjs';
import { Scene, equalPictures } from '../support/scene.mjs';

const scene = new Scene();
const FIRST_FRAME = [0, 0, 0, 0]; // x, y, walk frame, facing (up) right after Start
const FACING_RIGHT = 1;
const FACING_DOWN = 2;
const [, , VIEW_WIDTH, VIEW_HEIGHT] = design.controls.Front;
const LOUD = 500; // a sample this loud is music, not noise
const STEPS_HELD = 50; // a walk holds Right for this many of the pace's steps

async function player(tab) {
  return scene.findPlayer(await tab.viewPixels());
}

async function waitToStand(tab) {
  await waitFor(async () => (await player(tab))?.[2] === 0, 'the character to stand');
  return player(tab);
}

async function buttonsEnabled(tab) {
  return tab.evaluate(() => ['cmdRun', 'cmdStop'].map((id) => !document.getElementById(id).disabled));
}

// Holds `key` for at least `ms` milliseconds; returns how long it was held.
async function hold(tab, key, ms) {
  const began = Date.now();
  await tab.keyDown(key);
  await pause(ms);
  await tab.keyUp(key);
  return Date.now() - began;
}

async function start(tab, pace = 'Walk') {
  if (pace !== 'Walk') await tab.click(`#opt${pace}`);
  await tab.click('#cmdRun');
  const first = scene.expected(...FIRST_FRAME);
  await waitFor(async () => equalPictures(await tab.viewPixels(), first), 'the first frame, exact');
}

// Holds Right and checks the walk: standing afterwards, facing right on the same row, and
// no further than the pace allows in the time held. How fast it walks is the bench's to
// measure: a busy machine slows any loop.
async function assertWalksRight(tab, pace = 'Walk') {
  const before = await player(tab);
  const held = await hold(tab, 'ArrowRight', STEPS_HELD * STEP_MS[pace]);
  const [x, y, frame, facing] = await waitToStand(tab);
  assert.deepEqual([y, frame, facing], [before[1], 0, FACING_RIGHT], 'standing, facing right, on the same row');
  const walked = x - before[0];
  const least = Math.min(1, VIEW_WIDTH - 32 - before[0]);
  assert.ok(walked >= least && walked <= Math.floor(held / STEP_MS[pace]) + 1,
    `walked ${walked} px in ${held} ms at ${pace}`);
}

async function assertFrozen(tab) {
  const shown = await tab.viewPixels();
  await hold(tab, 'ArrowRight', 300);
  await pause(100);
  assert.ok(equalPictures(await tab.viewPixels(), shown), 'no frame is drawn while the loop is stopped');
}

// Processor seconds a second that each of the browser's threads uses over the next `ms`
// milliseconds, by thread id.
async function processorRates(engine, ms) {
  const before = engine.cpuSeconds();
  const began = Date.now();
  await pause(ms);
  const after = engine.cpuSeconds();
  const seconds = (Date.now() - began) / 1000;
  return new Map([...after].map(([pid, used]) => [pid, (used - (before.get(pid) ?? 0)) / seconds]));
}

for (const name of (process.env.VARLO_ENGINES ?? ENGINES.join(',')).split(',')) {
  describe(`the page in ${name}`, () => {
    let pulse;
    let site;
    let silent; // the site without its tune
    let engine;
    before(async () => {
      pulse = await PulseServer.start();
      site = await serveSite();
      silent = await serveSite({ missing: ['tune.mid'] });
      engine = await launchEngine(name, { sound: true, env: pulse.env });
    });
    after(async () => {
      await engine?.close();
      site?.close();
      silent?.close();
      pulse?.stop();
    });

    it('plays the tune only after the first click', async () => {
      const tab = await engine.open(site.url);
      assert.equal(await pulse.loudestFor(2000), 0, 'silent before anyone acted on the page');
      await tab.click('#cmdRun');
      await waitFor(async () => (await pulse.loudestFor(500)) > LOUD, 'the tune to be heard', 20000);
      assert.deepEqual(await tab.errors(), []);
      await tab.close();
    });

    for (const pace of ['Walk', 'Plod', 'Run']) {
      it(`shows the first frame exactly, then walks at ${pace}, the view equal to the composed frame`, async () => {
        const tab = await engine.open(silent.url);
        await start(tab, pace);
        assert.deepEqual(await buttonsEnabled(tab), [false, true]);
        await assertWalksRight(tab, pace);
        assert.deepEqual(await tab.errors(), []);
        await tab.close();
      });
    }

    it('stops at Escape, and goes on after Pause then Start', async () => {
      const tab = await engine.open(silent.url);
      await start(tab);
      await hold(tab, 'ArrowDown', 20 * STEP_MS.Walk);
      const [x, y, , facing] = await waitToStand(tab);
      assert.deepEqual([x, facing], [0, FACING_DOWN]);
      assert.ok(y > 0, 'walked down');
      await hold(tab, 'Escape', 60);
      await pause(100);
      await assertFrozen(tab);
      assert.deepEqual(await buttonsEnabled(tab), [false, true], 'Escape leaves the buttons alone');
      await tab.click('#cmdStop');
      await waitFor(async () => (await buttonsEnabled(tab))[0], 'Pause');
      assert.deepEqual(await buttonsEnabled(tab), [true, false]);
      await tab.click('#cmdRun');
      await assertWalksRight(tab);
      assert.deepEqual(await tab.errors(), []);
      await tab.close();
    });

    it(`presses Start and Pause by their access keys (${ACCESS_KEY_MODIFIERS[name].join('+')} with S, P)`, async () => {
      const tab = await engine.open(silent.url);
      await tab.accessKey('s');
      await waitFor(async () => !(await buttonsEnabled(tab))[0], 'Start by its access key');
      await tab.accessKey('p');
      await waitFor(async () => (await buttonsEnabled(tab))[0], 'Pause by its access key');
      assert.deepEqual(await buttonsEnabled(tab), [true, false]);
      assert.deepEqual(await tab.errors(), []);
      await tab.close();
    });

    it('lets every key go when the page loses the keyboard, and goes on when it has it again', async () => {
      const tab = await engine.open(silent.url);
      await start(tab);
      await tab.keyDown('ArrowDown');
      await pause(300);
      await tab.blur();
      await pause(300);
      await tab.refocus();
      // The key is still down as far as the browser knows: the page let it go itself.
      const stood = await waitToStand(tab);
      assert.equal(stood[3], FACING_DOWN);
      assert.ok(stood[1] > 0 && stood[1] < VIEW_HEIGHT - 32, `walked while held, then stopped (y ${stood[1]})`);
      await pause(300);
      assert.deepEqual(await player(tab), stood, 'it stands still');
      await tab.keyUp('ArrowDown');
      await assertWalksRight(tab);
      assert.deepEqual(await tab.errors(), []);
      await tab.close();
    });

    it('uses no processor time while hidden, and goes on when shown', async () => {
      const tab = await engine.open(silent.url);
      await start(tab);
      // The page's thread is the busiest while the loop runs; the threads of other tabs,
      // of the browser itself, of sound and collections come and go on their own.
      const [loop, shown] = [...await processorRates(engine, 1500)].reduce((a, b) => (b[1] > a[1] ? b : a));
      await tab.hide();
      await waitFor(async () => (await tab.evaluate(() => document.visibilityState)) === 'hidden', 'the page hidden');
      await pause(1000);
      const hidden = (await processorRates(engine, 2000)).get(loop) ?? 0;
      assert.ok(hidden < Math.min(0.05, shown / 4),
        `the page's thread: ${hidden.toFixed(3)} s/s hidden, ${shown.toFixed(3)} shown`);
      await tab.show();
      await assertWalksRight(tab);
      assert.deepEqual(await tab.errors(), []);
      await tab.close();
    });

    // Nothing draws the view again once the loop has stopped: what it showed must come back
    // with the page, whatever the browser let go of while the page was hidden.
    it('shows the last frame again when shown after being hidden with the loop stopped', async () => {
      const tab = await engine.open(silent.url);
      await start(tab);
      await hold(tab, 'ArrowDown', 10 * STEP_MS.Walk);
      const stood = await waitToStand(tab); // the view equal to the composed frame
      await tab.click('#cmdStop');
      await waitFor(async () => (await buttonsEnabled(tab))[0], 'Pause');
      const shown = scene.expected(...stood);
      await tab.hide();
      await waitFor(async () => (await tab.evaluate(() => document.visibilityState)) === 'hidden', 'the page hidden');
      await pause(1000);
      await tab.show();
      await waitFor(async () => (await tab.evaluate(() => document.visibilityState)) === 'visible', 'the page shown');
      await waitFor(async () => equalPictures(await tab.viewPixels(), shown), 'the last frame, shown again');
      assert.deepEqual(await tab.errors(), []);
      await tab.close();
    });
  });
}
