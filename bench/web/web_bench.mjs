// The browser edition's figures for `make bench`, each against its reference in the same
// run, in each browser engine (tests/support/engines.mjs):
//   node bench/web/web_bench.mjs SITE BENCH_SITE [ENGINE...]   (one JSON row per figure;
//                                                               all three engines unless named)
//
// SITE is the real site (build-web/site); BENCH_SITE is the bench's build of it
// (bench/web): the same page and program plus a probe of the step timer, and the step rule
// alone in a bare busy loop (floor.js). Every page is served with watch.js loaded ahead of
// its own scripts, which watches the program from inside; the bench's page loads floor.js
// as well.
// In each engine:
//  1. Steps per second holding Right at each pace (five one-second turns), against the bare busy step loop in
//     the same engine; the run loop's passes per second meanwhile.
//  2. Key press to the frame presented on the canvas, p50/p90/p99 and the slowest of 60 presses.
// In Chromium:
//  3. The same for a finger on the steering pad, on a phone with touch emulated.
//  4. Navigation to the first painted view, fresh loads with the cache off.
//  5. Main-thread processor time while the page is hidden with the loop running, against
//     the same page shown (the bench's site, which has no music: a playing tune keeps the
//     browser's own audio work going in any tab).
// And the site's size over the wire: what loads before the first click (page, scripts,
// WebAssembly, tune), gzipped; the music loaded at the first click, apart.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { pause } from '../../tests/support/browser.mjs';
import { design, STEP_MS } from '../../tests/support/design.mjs';
import { Fingers, PHONE, padPoint } from '../../tests/support/devices.mjs';
import { ENGINES, launchEngine } from '../../tests/support/engines.mjs';
import { bytes, serveFaults } from '../../tests/support/faults.mjs';

const [siteFolder, benchFolder, ...named] = process.argv.slice(2);
const PACES = ['Walk', 'Plod', 'Run'];
const TURNS = 5; // of the bare step loop and the page holding Right, at each pace
const TURN_MS = 1000;
const PRESSES = 60;
const LOADS = 10;
const KIB = 1024;
const ENGINE_NAMES = { chromium: 'Chromium', firefox: 'Firefox', webkit: 'WebKit' };
const STEP_GOAL = 0.97; // steps per second against the bare step loop's: at least
const SLOWEST_GOAL_MS = 50; // press (or touch) to pixels, the slowest of PRESSES: at most

// `folder` served with watch.js loaded first in its page, then `scripts` of the folder.
async function serveWatched(folder, scripts = []) {
  const watcher = readFileSync(new URL('watch.js', import.meta.url));
  const tags = ['bench-watch.js', ...scripts].map((src) => `<script src="${src}"></script>`);
  const page = readFileSync(join(folder, 'index.html'), 'utf8').replace('<head>', ['<head>', ...tags].join('\n'));
  const site = await serveFaults(folder, {
    'index.html': bytes(Buffer.from(page), { type: 'text/html; charset=utf-8' }),
    'bench-watch.js': bytes(watcher, { type: 'text/javascript; charset=utf-8' }),
  });
  return { ...site, url: `${site.url}index.html`, root: site.url };
}

const PRESENTED = () => window.bench !== undefined && window.bench.presents.length > 0;

function row(figure, measured, ratio = '', goal = '') {
  console.log(JSON.stringify({ figure, measured, ratio, goal }));
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

// The bare step loop and the page take turns in the same page, a second at a time, so that
// both see the machine alike: the page's loop waits while the bare loop holds the page's
// thread, then Right is held as long. Each side takes one step at its start, so the turns'
// equal lengths keep that out of the ratio.
async function stepsAtEachPace(engine, bench) {
  const name = ENGINE_NAMES[engine.name];
  const passes = {};
  for (const pace of PACES) {
    const ideal = 1000 / STEP_MS[pace];
    const tab = await engine.open(bench.url, { ready: PRESENTED });
    await tab.evaluate(async () => { window.floor = await createFloor(); });
    await tab.click(`#opt${pace}`);
    await tab.click('#cmdRun');
    await pause(300);
    let floorSteps = 0;
    let steps = 0;
    let held = 0;
    let passCount = 0;
    for (let turn = 0; turn < TURNS; ++turn) {
      floorSteps += await tab.evaluate((delay, ms) => window.floor._FloorSteps(delay, ms), design.pace_delay_ms[pace],
        TURN_MS);
      await tab.evaluate(() => { window.bench.steps = 0; window.bench.passes = 0; });
      await tab.keyDown('ArrowRight');
      await pause(TURN_MS);
      await tab.keyUp('ArrowRight');
      await pause(100);
      const turnFigures = await tab.evaluate(() => window.bench);
      steps += turnFigures.steps;
      passCount += turnFigures.passes;
      held += (turnFigures.up - turnFigures.down) / 1000;
    }
    await tab.close();
    const floorRate = floorSteps / ((TURNS * TURN_MS) / 1000);
    const rate = steps / held;
    passes[pace] = passCount / held;
    const ratio = rate / floorRate;
    row(`${name} steps/s holding Right ${TURNS} x ${TURN_MS / 1000} s, ${pace}: of ideal, page vs bare step loop`,
      `${(rate / ideal).toFixed(3)} vs ${(floorRate / ideal).toFixed(3)}`, `${ratio.toFixed(3)}x`,
      `>= ${STEP_GOAL}x: ${ratio >= STEP_GOAL ? 'met' : 'MISSED'}`);
  }
  row(`  ${name} run loop passes/s holding Right, ${PACES.join(' / ')}`,
    PACES.map((pace) => Math.round(passes[pace]).toLocaleString('en')).join(' / '));
}

// One row for PRESSES presses (or touches) at Walk: p50, p90, p99 and the slowest, ms. The
// step rule alone puts a press's step up to the pace's delay after it; the rest is the
// browser's and the page's, a few milliseconds at most, and none may freeze the view for
// longer than a person lets pass unnoticed.
function latencyRow(what, presses, latencies, where = '') {
  const goal = design.pace_delay_ms.Walk + 5;
  const p99 = percentile(latencies, 99);
  const slowest = Math.max(...latencies);
  const met = p99 <= goal && slowest <= SLOWEST_GOAL_MS && latencies.length === PRESSES;
  row(`${what} p50/p90/p99/slowest, Walk${where} (${PRESSES} ${presses}, ${PRESSES - latencies.length} lost)`,
    `${[50, 90, 99].map((p) => percentile(latencies, p).toFixed(1)).join(' / ')} / ${slowest.toFixed(1)} ms`, '',
    `p99 <= ${goal} ms, slowest <= ${SLOWEST_GOAL_MS} ms: ${met ? 'met' : 'MISSED'}`);
}

async function pressToPixels(engine, site) {
  const tab = await engine.open(site.url, { ready: PRESENTED });
  await tab.click('#cmdRun');
  await pause(300);
  const latencies = [];
  for (let i = 0; i < PRESSES; ++i) {
    const key = i % 2 === 0 ? 'ArrowRight' : 'ArrowLeft';
    await tab.evaluate(() => { window.bench.presents.length = 0; window.bench.pressed = 0; });
    await tab.keyDown(key);
    await pause(60);
    await tab.keyUp(key);
    await pause(150);
    const { pressed, presents } = await tab.evaluate(() => window.bench);
    const shown = presents.find((t) => t >= pressed);
    if (pressed > 0 && shown !== undefined) latencies.push(shown - pressed);
  }
  latencyRow(`${ENGINE_NAMES[engine.name]} press to pixels`, 'presses', latencies);
  await tab.close();
}

// A finger put on the pad's Right (then Left) for 60 ms, 60 times, on a phone: from the
// touch's time stamp in the page to the first frame presented after it.
async function touchToPixels(browser, site) {
  const page = await browser.newPage();
  await page.setViewport(PHONE);
  await page.goto(site.url);
  await page.waitForFunction(PRESENTED);
  await page.tap('#cmdRun');
  await pause(300);
  const fingers = await Fingers.on(page);
  const points = [await padPoint(page, 'Right'), await padPoint(page, 'Left')];
  const latencies = [];
  for (let i = 0; i < PRESSES; ++i) {
    await page.evaluate(() => {
      window.bench.presents.length = 0;
      window.bench.pressed = 0;
      document.getElementById('pad').addEventListener('pointerdown', (e) => { window.bench.pressed = e.timeStamp; },
        { once: true, capture: true });
    });
    await fingers.put(1, points[i % 2]);
    await pause(60);
    await fingers.lift();
    await pause(150);
    const { pressed, presents } = await page.evaluate(() => window.bench);
    const shown = presents.find((t) => t >= pressed);
    if (pressed && shown !== undefined) latencies.push(shown - pressed);
  }
  latencyRow('Chromium touch to pixels', 'touches', latencies, ', phone');
  await page.close();
}

async function firstPaint(browser, site) {
  const times = [];
  for (let i = 0; i < LOADS; ++i) {
    const page = await browser.newPage();
    await page.setCacheEnabled(false);
    await page.goto(site.url);
    await page.waitForFunction(() => window.bench && window.bench.firstPaint > 0);
    times.push(await page.evaluate(() => window.bench.firstPaint));
    await page.close();
  }
  const slowest = Math.max(...times);
  row(`Chromium navigation to first painted view, median / slowest (${LOADS} loads, no cache)`,
    `${percentile(times, 50).toFixed(0)} / ${slowest.toFixed(0)} ms`, '', `<= 500 ms: ${slowest <= 500 ? 'met' : 'MISSED'}`);
}

function siteSize(folder) {
  const gzipped = (path) => gzipSync(readFileSync(path)).length;
  let before = 0;
  for (const name of readdirSync(folder)) {
    if (statSync(join(folder, name)).isFile()) before += gzipped(join(folder, name));
  }
  let music = 0;
  for (const name of readdirSync(join(folder, 'music'))) {
    if (!name.endsWith('.txt')) music += gzipped(join(folder, 'music', name));
  }
  row('browser site over the wire, gzipped: before the first click (page, scripts, WebAssembly, tune)',
    `${(before / KIB).toFixed(1)} KiB`, '', `<= 150 KiB: ${before <= 150 * KIB ? 'met' : 'MISSED'}`);
  row('  the music, at the first click (synthesizer, SoundFont)', `${(music / KIB).toFixed(1)} KiB`);
}

async function hiddenTime(browser, site) {
  const page = await browser.newPage();
  await page.goto(site.url);
  await page.waitForFunction(PRESENTED);
  await page.click('#cmdRun');
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const busy = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return metrics.find((m) => m.name === 'TaskDuration').value;
  };
  const rate = async () => {
    const before = await busy();
    await pause(3000);
    return ((await busy()) - before) / 3;
  };
  await pause(500);
  const shown = await rate();
  const other = await browser.newPage();
  await other.bringToFront();
  await pause(500);
  const hidden = await rate();
  row('Chromium main-thread time with the loop running, no music: hidden vs shown',
    `${hidden.toFixed(3)} vs ${shown.toFixed(3)} s/s`, '', `hidden <= 0.01 s/s: ${hidden <= 0.01 ? 'met' : 'MISSED'}`);
  await other.close();
  await page.close();
}

const site = await serveWatched(siteFolder);
const bench = await serveWatched(benchFolder, ['floor.js']);
try {
  for (const name of named.length > 0 ? named : ENGINES) {
    const engine = await launchEngine(name);
    try {
      await stepsAtEachPace(engine, bench);
      await pressToPixels(engine, site);
      if (name === 'chromium') {
        await touchToPixels(engine.browser, site);
        await firstPaint(engine.browser, site);
        await hiddenTime(engine.browser, bench);
      }
    } finally {
      await engine.close();
    }
  }
  siteSize(siteFolder);
} finally {
  site.close();
  bench.close();
}
