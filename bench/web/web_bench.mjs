// The browser edition's figures for `make bench`, each against its reference in the same
// run, in headless Chromium:
//   node bench/web/web_bench.mjs SITE BENCH_SITE   (prints one JSON row per figure)
//
// SITE is the real site (build-web/site); BENCH_SITE is the bench's build of it
// (bench/web): the same page and program plus a probe of the step timer, and the step rule
// alone in a bare busy loop (floor.html).
//  1. Steps per second holding Right 5 s at each pace, against the bare busy step loop in
//     the same browser.
//  2. Key press to the frame presented on the canvas, p50/p90/p99 over 60 presses; and the
//     same for a finger on the steering pad, on a phone with touch emulated.
//  3. Navigation to the first painted view, fresh loads with the cache off.
//  4. The site's size over the wire: what loads before the first click (page, scripts,
//     WebAssembly, tune), gzipped; the music loaded at the first click, apart.
//  5. Main-thread processor time while the page is hidden with the loop running, against
//     the same page shown (the bench's site, which has no music: a playing tune keeps the
//     browser's own audio work going in any tab).
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launchBrowser, pause, serveSite } from '../../tests/support/browser.mjs';
import { design, STEP_MS } from '../../tests/support/design.mjs';
import { Fingers, PHONE, padPoint } from '../../tests/support/devices.mjs';

const [siteFolder, benchFolder] = process.argv.slice(2);
const PACES = ['Walk', 'Plod', 'Run'];
const HOLD_MS = 5000;
const PRESSES = 60;
const LOADS = 10;
const KIB = 1024;

// Watches the program from inside the page: steps while Right is held (through the probe),
// frames presented, key times, the first present.
function watch() {
  const bench = { steps: 0, held: false, last: 0, down: 0, up: 0, presents: [], firstPaint: null };
  window.bench = bench;
  addEventListener('keydown', (e) => { if (e.code === 'ArrowRight' && !e.repeat) { bench.held = true; bench.down = e.timeStamp; } }, true);
  addEventListener('keyup', (e) => { if (e.code === 'ArrowRight') { bench.held = false; bench.up = e.timeStamp; } }, true);
  let real;
  Object.defineProperty(window, 'createVarlo', {
    configurable: true,
    set(value) { real = value; },
    get() {
      return real && ((program) => {
        const page = program.page;
        const doEvents = page.doEvents.bind(page);
        page.doEvents = () => {
          if (bench.held && program._ProbeNextMoveTime) {
            const scheduled = program._ProbeNextMoveTime();
            if (scheduled !== bench.last) {
              bench.last = scheduled;
              bench.steps += 1;
            }
          }
          return doEvents();
        };
        const present = page.present.bind(page);
        page.present = (...args) => {
          bench.presents.push(performance.now());
          present(...args);
          if (bench.firstPaint === null) {
            bench.firstPaint = 0;
            requestAnimationFrame(() => { bench.firstPaint = performance.now(); });
          }
        };
        return real(program);
      });
    },
  });
}

function row(figure, measured, ratio = '', goal = '') {
  console.log(JSON.stringify({ figure, measured, ratio, goal }));
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function openWatched(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 640, height: 480, deviceScaleFactor: 1 });
  await page.evaluateOnNewDocument(watch);
  await page.goto(url);
  await page.waitForFunction(() => window.bench && window.bench.presents.length > 0);
  return page;
}

async function stepsAtEachPace(browser, bench) {
  const floor = await browser.newPage();
  await floor.goto(`${bench.url}floor.html`);
  await floor.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun);
  for (const pace of PACES) {
    const ideal = 1000 / STEP_MS[pace];
    const floorSteps = await floor.evaluate((delay, ms) => Module._FloorSteps(delay, ms),
      design.pace_delay_ms[pace], HOLD_MS);
    const floorRate = floorSteps / (HOLD_MS / 1000);

    const page = await openWatched(browser, bench.url);
    await page.click(`#opt${pace}`);
    await page.click('#cmdRun');
    await pause(300);
    await page.evaluate(() => { window.bench.steps = 0; });
    await page.keyboard.down('ArrowRight');
    await pause(HOLD_MS);
    await page.keyboard.up('ArrowRight');
    await pause(100);
    const { steps, down, up } = await page.evaluate(() => window.bench);
    const rate = steps / ((up - down) / 1000);
    row(`browser steps/s holding Right 5 s, ${pace}: of ideal, page vs bare step loop`,
      `${(rate / ideal).toFixed(3)} vs ${(floorRate / ideal).toFixed(3)}`, `${(rate / floorRate).toFixed(3)}x`,
      `>= 0.97x: ${rate / floorRate >= 0.97 ? 'met' : 'MISSED'}`);
    await page.close();
  }
  await floor.close();
}

async function pressToPixels(browser, site) {
  const page = await openWatched(browser, site.url);
  await page.click('#cmdRun');
  await pause(300);
  const latencies = [];
  for (let i = 0; i < PRESSES; ++i) {
    const key = i % 2 === 0 ? 'ArrowRight' : 'ArrowLeft';
    await page.evaluate(() => { window.bench.presents.length = 0; window.bench.pressed = 0; });
    await page.evaluate(() => addEventListener('keydown', (e) => { window.bench.pressed = e.timeStamp; }, { once: true, capture: true }));
    await page.keyboard.down(key);
    await pause(60);
    await page.keyboard.up(key);
    await pause(150);
    const { pressed, presents } = await page.evaluate(() => window.bench);
    const shown = presents.find((t) => t >= pressed);
    if (shown !== undefined) latencies.push(shown - pressed);
  }
  const goal = design.pace_delay_ms.Walk + 5;
  const p99 = percentile(latencies, 99);
  row(`browser press to pixels p50/p90/p99, Walk (${PRESSES} presses, ${PRESSES - latencies.length} lost)`,
    `${[50, 90, 99].map((p) => percentile(latencies, p).toFixed(1)).join(' / ')} ms`, '',
    `p99 <= ${goal} ms: ${p99 <= goal && latencies.length === PRESSES ? 'met' : 'MISSED'}`);
  await page.close();
}

// A finger put on the pad's Right (then Left) for 60 ms, 60 times, on a phone: from the
// touch's time stamp in the page to the first frame presented after it.
async function touchToPixels(browser, site) {
  const page = await browser.newPage();
  await page.setViewport(PHONE);
  await page.evaluateOnNewDocument(watch);
  await page.goto(site.url);
  await page.waitForFunction(() => window.bench && window.bench.presents.length > 0);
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
  const goal = design.pace_delay_ms.Walk + 5;
  const p99 = percentile(latencies, 99);
  row(`browser touch to pixels p50/p90/p99, Walk, phone (${PRESSES} touches, ${PRESSES - latencies.length} lost)`,
    `${[50, 90, 99].map((p) => percentile(latencies, p).toFixed(1)).join(' / ')} ms`, '',
    `p99 <= ${goal} ms: ${p99 <= goal && latencies.length === PRESSES ? 'met' : 'MISSED'}`);
  await page.close();
}

async function firstPaint(browser, site) {
  const times = [];
  for (let i = 0; i < LOADS; ++i) {
    const page = await browser.newPage();
    await page.setCacheEnabled(false);
    await page.evaluateOnNewDocument(watch);
    await page.goto(site.url);
    await page.waitForFunction(() => window.bench && window.bench.firstPaint > 0);
    times.push(await page.evaluate(() => window.bench.firstPaint));
    await page.close();
  }
  const slowest = Math.max(...times);
  row(`browser navigation to first painted view, median / slowest (${LOADS} loads, no cache)`,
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
  const page = await openWatched(browser, site.url);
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
  row('browser main-thread time with the loop running, no music: hidden vs shown', `${hidden.toFixed(3)} vs ${shown.toFixed(3)} s/s`,
    '', `hidden <= 0.01 s/s: ${hidden <= 0.01 ? 'met' : 'MISSED'}`);
  await other.close();
  await page.close();
}

const site = await serveSite({ site: siteFolder });
const bench = await serveSite({ site: benchFolder });
const browser = await launchBrowser();
try {
  await stepsAtEachPace(browser, bench);
  await pressToPixels(browser, site);
  await touchToPixels(browser, site);
  await firstPaint(browser, site);
  siteSize(siteFolder);
  await hiddenTime(browser, bench);
} finally {
  await browser.close();
  site.close();
  bench.close();
}
