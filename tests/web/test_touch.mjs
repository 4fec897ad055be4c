// Steering by touch on a phone (touch emulated in Chromium, fingers held through DevTools'
// touch input): the pad's eight directions walk the character their way; two fingers on
// two directions walk the diagonal; the pad lets go when the touch is cancelled, when the
// finger slides off it and when the page is hidden; a touch on the pad leaves the keyboard
// focus on the field; every direction has its name for assistive tools.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { SITE, focused, pause, waitFor } from '../support/browser.mjs';
import { Fingers, PHONE, openOn, padPoint, unscaled, viewOnScreen } from '../support/devices.mjs';
import { servedWithBrowser } from '../support/faults.mjs';
import { Scene } from '../support/scene.mjs';

const scene = new Scene();
const FACING = { Up: 0, Right: 1, Down: 2, Left: 3 };
// Each direction of the pad and the way it walks: [dx, dy] signs.
const DIRECTIONS = {
  Up: [0, -1], 'Up Right': [1, -1], Right: [1, 0], 'Down Right': [1, 1],
  Down: [0, 1], 'Down Left': [-1, 1], Left: [-1, 0], 'Up Left': [-1, -1],
};
// A phone at ratio 1: the same page, smaller screenshots.
const SMALL_PHONE = { ...PHONE, deviceScaleFactor: 1 };

const served = servedWithBrowser(SITE); // the site and a browser, for every test here

async function player(page) {
  const shown = unscaled(await viewOnScreen(page));
  return shown && scene.findPlayer(shown.picture);
}

async function standing(page) {
  await waitFor(async () => (await player(page))?.[2] === 0, 'the character to stand');
  return player(page);
}

// The middle of the field, where the character stands before each walk, and how far from it
// counts as there: a walk from there meets no edge, however late the test lets go.
const MIDDLE = [63, 57];
const NEAR = 12;

const directionOf = (signs) => Object.keys(DIRECTIONS).find((name) => DIRECTIONS[name].every((s, i) => s === signs[i]));

// Walks the character to the middle of the field, a finger on the pad's way there at a time.
async function toMiddle(page, fingers) {
  for (;;) {
    const at = await standing(page);
    const signs = MIDDLE.map((m, i) => (Math.abs(m - at[i]) > NEAR ? Math.sign(m - at[i]) : 0));
    if (signs.every((s) => s === 0)) return;
    await fingers.put(1, await padPoint(page, directionOf(signs)));
    await waitFor(async () => {
      const now = await player(page);
      return now && signs.some((s, i) => s !== 0 && s * (MIDDLE[i] - now[i]) <= 0);
    }, 'the character in the middle of the field');
    await fingers.lift();
  }
}

// A phone page, started by a tap on Start, the character in the middle of the field.
async function startedOnPhone() {
  const page = await openOn(served.browser, served.site.url, SMALL_PHONE);
  await page.tap('#cmdRun');
  await waitFor(async () => JSON.stringify(await player(page)) === '[0,0,0,0]', 'the first frame');
  const fingers = await Fingers.on(page);
  await toMiddle(page, fingers);
  return { page, fingers };
}

// From the middle, holds fingers on the directions named until the character has walked at
// least 5 px along each axis `signs` names; returns the walk: [dx, dy, facing].
async function steer(page, fingers, names, signs) {
  await toMiddle(page, fingers);
  const [x, y] = await standing(page);
  for (const [i, name] of names.entries()) await fingers.put(i + 1, await padPoint(page, name));
  await waitFor(async () => {
    const now = await player(page);
    return now && signs.every((s, i) => s === 0 || s * (now[i] - [x, y][i]) >= 5);
  }, `the character walking ${names.join(' and ')}`);
  await fingers.lift();
  const [x2, y2, , facing] = await standing(page);
  return [x2 - x, y2 - y, facing];
}

function assertWalked([dx, dy, facing], [sx, sy], what) {
  assert.deepEqual([Math.sign(dx), Math.sign(dy)], [sx, sy], `${what}: walked ${dx}, ${dy}`);
  if (FACING[what] !== undefined) assert.equal(facing, FACING[what], `${what}: facing`);
}

describe('steering by touch', () => {
  it('walks each of the eight directions while a finger holds it, the focus left on the field', async () => {
    const { page, fingers } = await startedOnPhone();
    for (const [name, signs] of Object.entries(DIRECTIONS)) assertWalked(await steer(page, fingers, [name], signs), signs, name);
    assert.equal(await focused(page), 'Front', 'the pad never takes the keyboard focus');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('walks the diagonal with two fingers on two directions', async () => {
    const { page, fingers } = await startedOnPhone();
    assertWalked(await steer(page, fingers, ['Up', 'Right'], [1, -1]), [1, -1], 'Up and Right');
    assertWalked(await steer(page, fingers, ['Left', 'Down'], [-1, 1]), [-1, 1], 'Left and Down');
    await page.close();
  });

  const LETTING_GO = {
    'the touch is cancelled': ({ fingers }) => fingers.cancel(),
    'the finger slides off the pad': async ({ page, fingers }) => {
      const [x, y] = await page.evaluate(() => {
        const r = document.getElementById('pad').getBoundingClientRect();
        return [r.left - 8, r.bottom + 8];
      });
      await fingers.move(1, { x, y });
    },
    'the page is hidden': async ({ page }) => {
      const other = await served.browser.newPage();
      await other.bringToFront();
      await waitFor(() => page.evaluate(() => document.visibilityState === 'hidden'), 'the page hidden');
      await page.bringToFront();
      await other.close();
    },
  };
  for (const [how, letGo] of Object.entries(LETTING_GO)) {
    it(`lets go when ${how}`, async () => {
      const { page, fingers } = await startedOnPhone();
      const [x] = await standing(page);
      await fingers.put(1, await padPoint(page, 'Right'));
      await waitFor(async () => (await player(page))?.[0] >= x + 5, 'the character walking right');
      await letGo({ page, fingers });
      const stood = await standing(page);
      await pause(300);
      assert.deepEqual(await player(page), stood, 'it stands still while the finger stays down');
      await fingers.lift();
      await page.close();
    });
  }

  it('names each direction for assistive tools', async () => {
    const page = await openOn(served.browser, served.site.url, SMALL_PHONE);
    const tree = await page.accessibility.snapshot();
    const names = [];
    const visit = (node) => {
      if (node.role === 'button' && Object.hasOwn(DIRECTIONS, node.name)) names.push(node.name);
      node.children?.forEach(visit);
    };
    visit(tree);
    assert.deepEqual(names.sort(), Object.keys(DIRECTIONS).sort());
    await page.close();
  });
});
