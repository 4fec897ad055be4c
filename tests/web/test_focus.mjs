// The keyboard focus and what assistive tools read: a click beside the controls while the
// loop runs (a second click on Start, the disabled Start, the caption, the window's
// background, the page around the window) leaves the keys with the field; Pause pressed by
// Space hands the focus to the next control in tab order; the view has a name, and the
// controls are read in the order the eye reads them while Tab keeps the design's order.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { SITE, focused, hold, openPage, viewPixels, waitFor } from '../support/browser.mjs';
import { design } from '../support/design.mjs';
import { servedWithBrowser } from '../support/faults.mjs';
import { Scene } from '../support/scene.mjs';

const scene = new Scene();

const served = servedWithBrowser(SITE); // the site and a browser, for every test here

async function started() {
  const page = await openPage(served.browser, served.site.url);
  await page.click('#cmdRun');
  await waitFor(async () => JSON.stringify(scene.findPlayer(await viewPixels(page))) === '[0,0,0,0]', 'the first frame');
  return page;
}

// A point of the page (CSS px) inside the element `selector` at `[dx, dy]` from its corner.
async function pointIn(page, selector, [dx, dy]) {
  return page.evaluate((s, x, y) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { x: r.left + x, y: r.top + y };
  }, selector, dx, dy);
}

// Where a stray click lands, as a point of the page. The window's background: just below
// Run, above the buttons and between them.
const BELOW_RUN = design.controls.optRun[1] + design.controls.optRun[3] + 5;
const STRAY = {
  'a second click on Start': (page) => pointIn(page, '#cmdRun', [10, 10]),
  'the caption': (page) => pointIn(page, '.caption', [80, 10]),
  "the window's background": (page) => pointIn(page, '.client', [80, BELOW_RUN]),
  'the page around the window': async () => ({ x: 5, y: 400 }),
};

describe('the keyboard focus', () => {
  it('stays with the field after clicks beside the controls while running, and the keys still walk', async () => {
    const page = await started();
    for (const [where, point] of Object.entries(STRAY)) {
      const { x, y } = await point(page);
      await page.mouse.click(x, y);
      assert.equal(await focused(page), 'Front', where);
    }
    await page.click('#cmdRun', { clickCount: 2 });
    assert.equal(await focused(page), 'Front', 'a double click on the disabled Start');
    await hold(page, 'ArrowDown', 300);
    await waitFor(async () => scene.findPlayer(await viewPixels(page))?.[2] === 0, 'the character to stand');
    assert.ok(scene.findPlayer(await viewPixels(page))[1] >= 5, 'the arrow keys still walk');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  for (const [pace, next] of [['Walk', 'optWalk'], ['Plod', 'optPlod']]) {
    it(`moves from Pause pressed by Space to the next control in tab order (${pace} chosen: ${next})`, async () => {
      const page = await openPage(served.browser, served.site.url);
      await page.click(`#opt${pace}`);
      await page.click('#cmdRun');
      await waitFor(() => page.evaluate(() => !document.getElementById('cmdStop').disabled), 'Pause enabled');
      await page.focus('#cmdStop');
      await page.keyboard.press('Space');
      await waitFor(() => page.evaluate(() => document.getElementById('cmdStop').disabled), 'Pause pressed');
      assert.equal(await focused(page), next);
      await page.close();
    });
  }
});

describe('what assistive tools read', () => {
  it('names the view and reads the controls row by row as shown: Plod, Walk, Run, then Start and Pause', async () => {
    const page = await openPage(served.browser, served.site.url);
    const read = [];
    const visit = (node) => {
      if (['application', 'radio', 'button'].includes(node.role)) read.push([node.role, node.name]);
      node.children?.forEach(visit);
    };
    visit(await page.accessibility.snapshot());
    assert.equal(read[0][0], 'application');
    assert.match(read[0][1], /\w/, 'the view has a name');
    assert.deepEqual(read.slice(1).map(([, name]) => name), ['Plod', 'Walk', 'Run', 'Start', 'Pause']);
    await page.close();
  });
});
