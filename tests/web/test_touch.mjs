// Steering by touch on a phone (touch emulated in Chromium, fingers held through DevTools'
// touch input): the pad's eight directions walk the character their way; two fingers on
// two directions walk the diagonal; the pad lets go when the touch is cancelled, when the
// finger slides off it and when the page is hidden; a touch on the pad leaves the keyboard
// focus on the field; a second finger's tap on a control presses it while a thumb steers;
// the keyboard and each finger hold their keys apart; a held direction shows, in forced
// colours too; every direction has its name for assistive tools.
import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { SITE, buttonsEnabled, focused, pause, waitFor } from '../support/browser.mjs';
import { Fingers, PHONE, openOn, padPoint, unscaled, viewOnScreen } from '../support/devices.mjs';
import { servedWithBrowser } from '../support/faults.mjs';
import { decodePng } from '../support/png.mjs';
import { Scene, equalPictures } from '../support/scene.mjs';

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

// The centre of an element of the page, in CSS pixels.
async function centreOf(page, selector) {
  return page.evaluate((s) => {
    const r = document.querySelector(s).getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  }, selector);
}

// Where the character is: [x, y, frame, facing].
async function located(page) {
  let at = null;
  await waitFor(async () => (at = await player(page)) !== null, 'the character on the view');
  return at;
}

// Waits until the character has walked at least `px` pixels along x the way `sign` says
// from `x`; returns where it is then.
async function walksOn(page, x, sign, px, what) {
  let now = null;
  await waitFor(async () => {
    now = await player(page);
    return now && sign * (now[0] - x) >= px;
  }, what);
  return now;
}

// A person's tap lasts this long, at least (ms).
const TAP_MS = 60;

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

  // Taps on the controls, each by a finger of its own, and what each must leave: the pace
  // chosen and whether Start and Pause are enabled.
  const TAPS = [
    ['#optPlod', { pace: 'optPlod', buttons: [false, true] }],
    ['#optWalk', { pace: 'optWalk', buttons: [false, true] }],
    ['#cmdStop', { pace: 'optWalk', buttons: [true, false] }],
    ['#cmdRun', { pace: 'optWalk', buttons: [false, true] }],
  ];
  const paceChosen = (page) => page.evaluate(() => document.querySelector('input[name="pace"]:checked').id);

  // Taps each of TAPS with finger 2 (while `steering`, after each, checks that finger 1
  // still steers); returns the keyboard focus after each tap.
  async function tapEach(page, fingers, steering = null) {
    const focus = [];
    for (const [selector, expected] of TAPS) {
      await fingers.put(2, await centreOf(page, selector));
      await pause(TAP_MS);
      await fingers.lift(2);
      await waitFor(async () => (await paceChosen(page)) === expected.pace
        && JSON.stringify(await buttonsEnabled(page)) === JSON.stringify(expected.buttons), `the tap on ${selector} to press it`);
      focus.push(await focused(page));
      if (steering) await steering(selector);
    }
    return focus;
  }

  it("presses a control at a second finger's tap as at the same tap alone, the first finger steering on", async () => {
    const alone = await startedOnPhone();
    const focusAlone = await tapEach(alone.page, alone.fingers);
    await alone.page.close();

    const { page, fingers } = await startedOnPhone();
    const [x] = await standing(page);
    const sign = x <= MIDDLE[0] ? 1 : -1; // towards the farther edge
    const way = sign > 0 ? 'Right' : 'Left';
    await fingers.put(1, await padPoint(page, way));
    let at = await walksOn(page, x, sign, 2, `the character walking ${way}`);
    const focusHeld = await tapEach(page, fingers, async (selector) => {
      if (selector === '#cmdStop') return;
      if (selector === '#cmdRun') {
        // Back the other way, where the field has room.
        await fingers.move(1, await padPoint(page, sign > 0 ? 'Left' : 'Right'));
        at = await walksOn(page, (await standing(page))[0], -sign, 2, 'the pad steering on after Start');
        return;
      }
      at = await walksOn(page, at[0], sign, 2, `the pad steering on after the tap on ${selector}`);
    });
    await fingers.lift();
    assert.deepEqual(focusHeld, focusAlone, 'the keyboard focus after each tap');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  // Two sources of the same key: the first takes it, the second takes it and lets go, and
  // the first still holds it; the walk stops only when the first lets go too.
  const SHARED = {
    "the keyboard's Right goes down and up while a finger holds the pad's Right": {
      sign: 1,
      first: async (page, fingers) => fingers.put(1, await padPoint(page, 'Right')),
      second: async (page) => {
        await page.keyboard.down('ArrowRight');
        await pause(TAP_MS);
        await page.keyboard.up('ArrowRight');
      },
      last: (page, fingers) => fingers.lift(),
    },
    "a finger taps the pad's Left while the keyboard holds Left": {
      sign: -1,
      first: (page) => page.keyboard.down('ArrowLeft'),
      second: async (page, fingers) => {
        await fingers.put(1, await padPoint(page, 'Left'));
        await pause(TAP_MS);
        await fingers.lift();
      },
      last: (page) => page.keyboard.up('ArrowLeft'),
    },
  };
  for (const [what, { sign, first, second, last }] of Object.entries(SHARED)) {
    it(`walks on until the last source lets go: ${what}`, async () => {
      const { page, fingers } = await startedOnPhone();
      assert.equal(await focused(page), 'Front', 'the keyboard is on the field');
      const [x] = await standing(page);
      await first(page, fingers);
      await walksOn(page, x, sign, 3, 'the character walking');
      await second(page, fingers);
      const at = await located(page);
      await walksOn(page, at[0], sign, 5, 'the walk to go on while the first source holds the key');
      await last(page, fingers);
      const stood = await standing(page);
      await pause(300);
      assert.deepEqual(await player(page), stood, 'it stands still once the last source has let go');
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  it('shows a held direction apart from an idle one, in forced colours too', async () => {
    const page = await openOn(served.browser, served.site.url, SMALL_PHONE);
    const fingers = await Fingers.on(page);
    const right = await page.$('#pad [aria-label="Right"]');
    const picture = async () => decodePng(Buffer.from(await right.screenshot({ type: 'png', encoding: 'binary' })));
    for (const forced of ['none', 'active']) {
      await fingers.cdp.send('Emulation.setEmulatedMedia', { features: [{ name: 'forced-colors', value: forced }] });
      assert.ok(await page.evaluate((f) => matchMedia(`(forced-colors: ${f})`).matches, forced), `forced colours ${forced}`);
      const idle = await picture();
      await fingers.put(1, await padPoint(page, 'Right'));
      await waitFor(() => right.evaluate((e) => e.classList.contains('held')), 'the direction held');
      const held = await picture();
      await fingers.lift();
      await waitFor(() => right.evaluate((e) => !e.classList.contains('held')), 'the direction let go');
      assert.ok(!equalPictures(idle, held), `a held direction looks apart from an idle one (forced colours ${forced})`);
    }
    await page.close();
  });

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
