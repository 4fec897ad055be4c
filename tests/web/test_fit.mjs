// The window fitted to the screen: on a phone, a tablet and a desktop, and at fractional
// device pixel ratios (a laptop at 125 %, pages zoomed to 110 % and 150 %), the whole
// window at the largest whole zoom that fits, every pixel of the view the same whole square
// of device pixels, the design's layout scaled as one; it follows the phone turned on its
// side and back, and keys and clicks work as at zoom 1.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { SITE, focused, hold, launchBrowser, waitFor } from '../support/browser.mjs';
import { design } from '../support/design.mjs';
import { DESKTOP, PHONE, TABLET, openOn, unscaled, viewOnScreen } from '../support/devices.mjs';
import { servedWithBrowser } from '../support/faults.mjs';
import { Scene, equalPictures } from '../support/scene.mjs';

const scene = new Scene();
const FIRST_FRAME = [0, 0, 0, 0];
const FACING_RIGHT = 1;
const WINDOW_WIDTH = design.client_size[0] + 2; // the client area and the window's frame

const served = servedWithBrowser(SITE); // the site and a browser, for every test here

// How the page shows itself: the view's block size, the window's width and each control's
// place in the client area (CSS px), and where the steering pad is.
async function layout(page) {
  const shown = await page.evaluate((ids) => {
    const box = (element) => element.getBoundingClientRect();
    const client = box(document.querySelector('.client'));
    const window = box(document.getElementById('Form1'));
    const pad = document.getElementById('pad');
    const padBox = box(pad);
    let padPlace = null;
    if (getComputedStyle(pad).display !== 'none') padPlace = padBox.top >= window.bottom ? 'below' : 'right';
    return {
      ratio: devicePixelRatio,
      width: window.width,
      places: Object.fromEntries(ids.map((id) => {
        const r = box(document.getElementById(id).closest('label') ?? document.getElementById(id));
        return [id, [r.left - client.left, r.top - client.top, r.width, r.height]];
      })),
      padPlace,
    };
  }, Object.keys(design.controls));
  return shown;
}

async function picture(page) {
  return unscaled(await viewOnScreen(page));
}

async function waitForFrame(page, expected, block, what) {
  await waitFor(async () => {
    const shown = await picture(page);
    return shown?.block === block && equalPictures(shown.picture, expected);
  }, what);
}

async function assertFitted(page, block, padPlace) {
  await page.click('#cmdRun');
  await waitForFrame(page, scene.expected(...FIRST_FRAME), block, 'the first frame in whole blocks');
  const shown = await layout(page);
  const zoom = block / shown.ratio;
  assert.ok(Math.abs(shown.width - WINDOW_WIDTH * zoom) < 0.05, `window ${shown.width} px wide at zoom ${zoom}`);
  for (const [id, place] of Object.entries(design.controls)) {
    shown.places[id].forEach((v, i) => assert.ok(Math.abs(v - place[i] * zoom) < 0.1, `${id} at ${shown.places[id]}`));
  }
  assert.equal(shown.padPlace, padPlace);
  assert.deepEqual(page.errors, []);
}

// Each device: the block every view pixel becomes (device pixels), and where the pad goes.
const DEVICES = [
  { name: 'a phone (390 x 844 at 3)', viewport: PHONE, block: 6, pad: 'below' },
  { name: 'a tablet (1024 x 768 at 2)', viewport: TABLET, block: 4, pad: 'right' },
  { name: 'a desktop (1280 x 800 at 1)', viewport: DESKTOP, block: 2, pad: null },
];

// Fractional ratios, as a laptop or a zoomed page has them: a browser whose screen has that
// scale (an emulated ratio is drawn another way), its window 1280 x 800. The largest whole
// zoom that fits is 2, and the nearest whole number of device pixels to it is 3.
const RATIOS = [1.25, 1.5];

describe('the window fitted to the screen', () => {
  for (const device of DEVICES) {
    it(`on ${device.name}: zoomed whole, the view in ${device.block} x ${device.block} blocks, the layout as designed`, async () => {
      const page = await openOn(served.browser, served.site.url, device.viewport);
      await assertFitted(page, device.block, device.pad);
      await page.close();
    });
  }

  for (const ratio of RATIOS) {
    it(`on a screen at ${ratio}: the view in 3 x 3 device pixel blocks, the layout as designed`, async () => {
      const scaledBrowser = await launchBrowser({ viewport: null,
        args: [`--force-device-scale-factor=${ratio}`, '--window-size=1280,800'] });
      try {
        const [page] = await scaledBrowser.pages();
        page.errors = [];
        page.on('pageerror', (error) => page.errors.push(error.message));
        await page.goto(served.site.url);
        await page.waitForSelector('#Front');
        await assertFitted(page, 3, null);
      } finally {
        await scaledBrowser.close();
      }
    });
  }

  it('follows a phone turned on its side and back, the view in whole blocks throughout', async () => {
    const page = await openOn(served.browser, served.site.url, PHONE);
    await page.click('#cmdRun');
    const first = scene.expected(...FIRST_FRAME);
    await waitForFrame(page, first, 6, 'the first frame at zoom 2');
    await page.setViewport({ ...PHONE, width: 844, height: 390 });
    await waitForFrame(page, first, 3, 'the frame at zoom 1, turned');
    assert.equal((await layout(page)).padPlace, 'right');
    await page.setViewport(PHONE);
    await waitForFrame(page, first, 6, 'the frame at zoom 2, turned back');
    assert.equal((await layout(page)).padPlace, 'below');
    await page.close();
  });

  it('walks by the keyboard and pauses by a click at zoom 2 as at zoom 1', async () => {
    const page = await openOn(served.browser, served.site.url, DESKTOP);
    await page.click('#cmdRun');
    await waitForFrame(page, scene.expected(...FIRST_FRAME), 2, 'the first frame');
    assert.equal(await focused(page), 'Front');
    await hold(page, 'ArrowRight', 500);
    await waitFor(async () => scene.findPlayer((await picture(page)).picture)?.[2] === 0, 'the character to stand');
    const [x, y, , facing] = scene.findPlayer((await picture(page)).picture);
    assert.deepEqual([y, facing], [0, FACING_RIGHT]);
    assert.ok(x >= 10, `walked ${x} px`);
    await page.click('#cmdStop');
    assert.deepEqual(await page.evaluate(() => [cmdRun.disabled, cmdStop.disabled]), [false, true]);
    await page.close();
  });
});
