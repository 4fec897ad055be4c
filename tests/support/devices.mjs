// Pages on emulated devices for the browser tests: a phone, a tablet, a desktop at any
// device pixel ratio; fingers on a touch screen (DevTools' touch input, held as long as a
// test needs); and the view as the screen shows it, in device pixels, at any ratio.
import { decodePng } from './png.mjs';
import { design } from './design.mjs';

const [, , VIEW_WIDTH] = design.controls.Front;

export const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
export const TABLET = { width: 1024, height: 768, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
export const DESKTOP = { width: 1280, height: 800, deviceScaleFactor: 1 };

// A new page with `viewport` at `url` once the program has built its window; page errors
// are collected in `page.errors`.
export async function openOn(browser, url, viewport) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.setViewport(viewport);
  await page.goto(url);
  await page.waitForSelector('#Front');
  return page;
}

// The device pixels the screen shows where the view is: rows of 0xRRGGBB.
export async function viewOnScreen(page) {
  const { box, ratio } = await page.evaluate(() => {
    const r = document.getElementById('Front').getBoundingClientRect();
    return { box: [r.left, r.top, r.right, r.bottom], ratio: devicePixelRatio };
  });
  const [left, top, right, bottom] = box.map((v) => Math.round(v * ratio));
  // A clipped picture is quicker; at a fractional ratio only the whole screen comes as shown.
  if (Number.isInteger(ratio)) {
    const clip = { x: left / ratio, y: top / ratio, width: (right - left) / ratio, height: (bottom - top) / ratio };
    return decodePng(Buffer.from(await page.screenshot({ type: 'png', encoding: 'binary', clip })));
  }
  const shot = decodePng(Buffer.from(await page.screenshot({ type: 'png', encoding: 'binary' })));
  return shot.slice(top, bottom).map((row) => row.slice(left, right));
}

// The view's own pixels when every one of them is shown as the same whole square of
// device pixels: { block, picture }; null when the screen shows anything else.
export function unscaled(shown) {
  const block = shown[0]?.length / VIEW_WIDTH;
  if (!Number.isInteger(block) || block < 1 || shown.length % block !== 0) return null;
  const picture = [];
  for (let y = 0; y < shown.length; y += block) {
    const row = [];
    for (let x = 0; x < shown[0].length; x += block) {
      const p = shown[y][x];
      for (let dy = 0; dy < block; ++dy) {
        for (let dx = 0; dx < block; ++dx) if (shown[y + dy][x + dx] !== p) return null;
      }
      row.push(p);
    }
    picture.push(row);
  }
  return { block, picture };
}

// The centre of a direction of the steering pad, by its accessible name, in CSS pixels.
export async function padPoint(page, name) {
  return page.evaluate((label) => {
    const r = document.querySelector(`#pad [aria-label="${label}"]`).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, name);
}

// Fingers on the page's touch screen: each put down, moved and lifted on its own, held
// until lifted, cancelled or the test ends.
export class Fingers {
  constructor(cdp) {
    this.cdp = cdp;
    this.down = new Map(); // finger id: { x, y }
  }

  static async on(page) {
    return new Fingers(await page.createCDPSession());
  }

  points() {
    return [...this.down].map(([id, point]) => ({ id, ...point }));
  }

  async put(id, point) {
    this.down.set(id, point);
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: this.points() });
  }

  async move(id, point) {
    this.down.set(id, point);
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: this.points() });
  }

  // Lifts finger `id`, or every finger still down. Chromium ends the touch points that a
  // touchEnd names, and all of them when it names none.
  async lift(id = null) {
    if (id !== null) {
      const point = this.down.get(id);
      this.down.delete(id);
      await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [{ id, ...point }] });
      return;
    }
    if (this.down.size === 0) return;
    this.down.clear();
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  // The system takes every finger's touch away.
  async cancel() {
    this.down.clear();
    await this.cdp.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
  }
}
