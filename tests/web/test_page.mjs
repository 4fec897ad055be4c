// The browser edition in headless Chromium: the window as designed, Start by click and by
// access key, walking at the chosen pace with the view equal to the frame composed here
// from the committed pictures, Escape, Pause then Start, a pace change while running, the
// keyboard lost to another tab, a double click, device scales, and a browser without
// WebAssembly.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  CONTROL_IDS, buttonsEnabled, focused, hold, launchBrowser, openPage, pause, pressAccessKey, serveSite, viewPixels,
  waitFor,
} from '../support/browser.mjs';
import { design, STEP_MS } from '../support/design.mjs';
import { Scene, equalPictures, scaled } from '../support/scene.mjs';

const scene = new Scene();
const FIRST_FRAME = [0, 0, 0, 0]; // x, y, walk frame, facing (up) right after Start
const FACING_RIGHT = 1;
const FACING_DOWN = 2;
const WHITE = 0xFFFFFF;
const [, , VIEW_WIDTH, VIEW_HEIGHT] = design.controls.Front;

let site;
let browser;
before(async () => {
  site = await serveSite();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  site?.close();
});

async function player(page) {
  return scene.findPlayer(await viewPixels(page));
}

async function waitForPlayer(page, expected, what) {
  await waitFor(async () => JSON.stringify(await player(page)) === JSON.stringify(expected), what);
}

async function start(page) {
  await page.click('#cmdRun');
  await waitForPlayer(page, FIRST_FRAME, 'the first frame');
}

// Holds Right and checks the walk: standing afterwards, facing right on the same row, and
// no further than the pace allows in the time held.
async function assertWalksRight(page, ms, pace = 'Walk') {
  const before = await player(page);
  const held = await hold(page, 'ArrowRight', ms);
  await waitFor(async () => (await player(page))?.[2] === 0, 'the character to stand');
  const [x, y, frame, facing] = await player(page);
  assert.deepEqual([y, frame, facing], [before[1], 0, FACING_RIGHT], 'standing, facing right, on the same row');
  // It walked (how fast is the bench's to measure: a busy machine slows any loop), and never
  // faster than the pace allows.
  assert.ok(x - before[0] >= Math.min(1, VIEW_WIDTH - 32 - before[0]), `walked ${x - before[0]} px in ${held} ms at ${pace}`);
  assert.ok(x - before[0] <= Math.floor(held / STEP_MS[pace]) + 1, `walked ${x - before[0]} px in ${held} ms at ${pace}`);
  return x;
}

async function assertFrozen(page) {
  const shown = await viewPixels(page);
  await hold(page, 'ArrowRight', 300);
  await pause(100);
  assert.ok(equalPictures(await viewPixels(page), shown), 'no frame is drawn while the loop is stopped');
}

describe('the page', () => {
  it('opens as the window is designed: caption, controls, captions, focus, tab order, a white view', async () => {
    const page = await openPage(browser, site.url);
    assert.equal(await page.title(), 'Control Varlo');
    const shown = await page.evaluate((ids) => {
      const client = document.querySelector('.client').getBoundingClientRect();
      return ids.map((id) => {
        const element = document.getElementById(id);
        const placed = element.closest('label') ?? element;
        const r = placed.getBoundingClientRect();
        return { id, place: [r.left - client.left, r.top - client.top, r.width, r.height], text: placed.textContent,
          key: element.accessKey, checked: element.checked ?? false, enabled: !element.disabled };
      });
    }, CONTROL_IDS);
    const expected = {
      Front: ['', '', false], cmdRun: ['Start', 's', false], cmdStop: ['Pause', 'p', false],
      optWalk: ['Walk', '', true], optRun: ['Run', '', false], optPlod: ['Plod', '', false],
    };
    for (const control of shown) {
      assert.deepEqual(control.place, design.controls[control.id], control.id);
      assert.deepEqual([control.text, control.key, control.checked], expected[control.id], control.id);
      assert.ok(control.enabled, control.id);
    }
    assert.equal(await focused(page), 'Front');
    for (const next of ['cmdRun', 'cmdStop', 'optWalk']) {
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), next);
    }
    await page.keyboard.down('Shift');
    for (const previous of ['cmdStop', 'cmdRun', 'Front']) {
      await page.keyboard.press('Tab');
      assert.equal(await focused(page), previous);
    }
    await page.keyboard.up('Shift');
    assert.ok((await viewPixels(page)).every((row) => row.every((p) => p === WHITE)), 'white until Start');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('starts by a click and walks at the pace, the view equal to the composed frame', async () => {
    const page = await openPage(browser, site.url);
    await page.click('#cmdRun');
    const first = scene.expected(...FIRST_FRAME);
    await waitFor(async () => equalPictures(await viewPixels(page), first), 'the first frame, exact');
    assert.deepEqual(await buttonsEnabled(page), [false, true]);
    assert.equal(await focused(page), 'Front');
    // Key repeat while held changes nothing.
    await page.keyboard.down('ArrowDown');
    await pause(60);
    await page.keyboard.down('ArrowDown');
    await page.keyboard.up('ArrowDown');
    await waitFor(async () => (await player(page))?.[2] === 0, 'the character to stand');
    assert.equal((await player(page))[3], FACING_DOWN);
    await page.keyboard.press('ArrowUp', { delay: 60 });
    await assertWalksRight(page, 1000);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('starts by Alt+S; Escape stops the loop, Start stays disabled; Pause then Start resumes', async () => {
    const page = await openPage(browser, site.url);
    await pressAccessKey(page, 's');
    await waitForPlayer(page, FIRST_FRAME, 'the first frame after Alt+S');
    await hold(page, 'ArrowDown', 500);
    await waitFor(async () => (await player(page))?.[2] === 0, 'the character to stand');
    const [x, y, , facing] = await player(page);
    assert.deepEqual([x, facing], [0, FACING_DOWN]);
    assert.ok(y > 15, `walked down to ${y}`);

    await hold(page, 'Escape', 60);
    await pause(100);
    await assertFrozen(page);
    assert.deepEqual(await buttonsEnabled(page), [false, true], 'Escape leaves the buttons alone');

    await pressAccessKey(page, 'p');
    await waitFor(async () => (await buttonsEnabled(page))[0], 'Pause by Alt+P');
    assert.deepEqual(await buttonsEnabled(page), [true, false]);
    await page.click('#cmdRun');
    assert.equal(await focused(page), 'Front');
    await assertWalksRight(page, 500);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('takes a pace chosen while running at once, and a double-clicked Start is one Start', async () => {
    const page = await openPage(browser, site.url);
    await page.click('#cmdRun', { clickCount: 2 });
    await waitForPlayer(page, FIRST_FRAME, 'the first frame');
    assert.deepEqual(await buttonsEnabled(page), [false, true]);
    await page.click('#optPlod');
    assert.equal(await focused(page), 'Front', 'the option gives the keyboard back to the view');
    await assertWalksRight(page, 1000, 'Plod');
    assert.deepEqual(await buttonsEnabled(page), [false, true], 'still running');
    await page.click('#cmdStop');
    await assertFrozen(page);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('lets every key go when another tab takes the keyboard, waits while hidden and goes on', async () => {
    const page = await openPage(browser, site.url);
    await start(page);
    await page.keyboard.down('ArrowDown');
    await pause(300);
    const other = await browser.newPage();
    await other.bringToFront();
    await page.keyboard.up('ArrowDown'); // comes up where the page never hears it
    await pause(300);
    await page.bringToFront();
    await page.focus('#Front');
    await waitFor(async () => (await player(page))?.[2] === 0, 'the character to stand');
    const stood = await player(page);
    assert.equal(stood[3], FACING_DOWN);
    assert.ok(stood[1] > 0 && stood[1] < VIEW_HEIGHT - 32, `walked while held, then stopped (y ${stood[1]})`);
    await pause(300);
    assert.deepEqual(await player(page), stood, 'it stands still');
    await assertWalksRight(page, 500);
    await other.close();
    await page.close();
  });

  for (const factor of [2, 3]) {
    it(`shows every view pixel as a ${factor} x ${factor} block at device scale ${factor}`, async () => {
      const page = await openPage(browser, site.url, { scale: factor });
      await page.click('#cmdRun');
      const first = scaled(scene.expected(...FIRST_FRAME), factor);
      await waitFor(async () => equalPictures(await viewPixels(page), first), 'the first frame in blocks');
      await page.close();
    });
  }

  it('shows the same picture after the page is zoomed while running', async () => {
    const page = await openPage(browser, site.url);
    await start(page);
    await page.setViewport({ width: 500, height: 400, deviceScaleFactor: 2 });
    await waitFor(async () => equalPictures(await viewPixels(page), scaled(scene.expected(...FIRST_FRAME), 2)),
      'the frame in blocks after zooming');
    await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
    await assertWalksRight(page, 500);
    await page.close();
  });

  it('says in one sentence that it needs WebAssembly when the browser has none', async () => {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await page.evaluateOnNewDocument(() => { delete globalThis.WebAssembly; });
    await page.goto(site.url);
    const shown = await page.evaluate(() => ({
      sorry: document.getElementById('failure').hidden ? '' : document.getElementById('failure').textContent,
      window: !document.getElementById('Form1').hidden,
      view: document.getElementById('Front') !== null,
    }));
    assert.match(shown.sorry, /^[^.]*WebAssembly[^.]*\.$/);
    assert.deepEqual([shown.window, shown.view], [false, false]);
    assert.deepEqual(errors, []);
    await page.close();
  });
});
