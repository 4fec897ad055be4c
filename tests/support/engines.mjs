// The three browser engines behind one small driver, so that one set of tests and one bench
// run in each: Chromium (headless, puppeteer over the DevTools protocol), Firefox (headless,
// puppeteer over WebDriver BiDi) and WebKit (WebKitWebDriver with its MiniBrowser, plain W3C
// WebDriver, under a private X server since it has no headless mode).
//
//   const engine = await launchEngine('firefox', { sound: true, env });
//   const tab = await engine.open(url);   // the page once the program has built its window
//   await tab.click('#cmdRun'); await tab.keyDown('ArrowRight'); ... await tab.viewPixels();
//   await engine.close();
//
// An engine: open(url, { ready, whileLoading }), which resolves once the page function
// `ready` holds (by default, once the program has built its window), `whileLoading` true
// asking it while the page is still loading (before its load event: Chromium and Firefox); cpuSeconds(), the processor seconds each
// thread of its processes has used so far, by thread id; close(). A tab: click(selector),
// keyDown(key) and keyUp(key) with the key's name ('ArrowRight', 'Escape'), accessKey(letter)
// (the engine's own access-key chord with that letter), evaluate(fn, ...args) in the page,
// viewPixels() (the view as shown, rows of 0xRRGGBB in device pixels), blur() and refocus()
// (another tab or window takes the keyboard and gives it back), hide() and show() (the page
// hidden and shown again), errors() (uncaught errors of the page), close().
import puppeteer from 'puppeteer-core';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchBrowser, pressAccessKey, waitFor } from './browser.mjs';
import { decodePng } from './png.mjs';
import { WebDriverSession, startXvfb } from './webdriver.mjs';

export const ENGINES = ['chromium', 'firefox', 'webkit'];

const FIREFOX = process.env.VARLO_FIREFOX ?? '/usr/bin/firefox-esr';
const WEBKIT_DRIVER = process.env.VARLO_WEBKIT_DRIVER ?? 'WebKitWebDriver';
const VIEWPORT = { width: 640, height: 480, deviceScaleFactor: 1 };

// WebKitGTK's browser for automation lives in the library's folder of the machine's
// architecture.
function miniBrowser() {
  if (process.env.VARLO_MINIBROWSER) return process.env.VARLO_MINIBROWSER;
  for (const folder of readdirSync('/usr/lib')) {
    const path = join('/usr/lib', folder, 'webkit2gtk-4.1', 'MiniBrowser');
    if (existsSync(path)) return path;
  }
  throw new Error('no MiniBrowser: install webkit2gtk-driver');
}

// After the command's closing parenthesis in a /proc stat line: state, parent, ..., user
// time (the 14th field) and system time (the 15th), in clock ticks.
function statFields(path) {
  const stat = readFileSync(path, 'latin1');
  return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
}

// The processor seconds used so far by each thread of process `root` and of every process
// under it, by thread id.
function treeCpuSeconds(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const parent = Number(statFields(`/proc/${name}/stat`)[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // ended meanwhile
    }
  }
  const seconds = new Map();
  const pending = [root];
  while (pending.length > 0) {
    const pid = pending.pop();
    pending.push(...(children.get(pid) ?? []));
    try {
      for (const tid of readdirSync(`/proc/${pid}/task`)) {
        const fields = statFields(`/proc/${pid}/task/${tid}/stat`);
        seconds.set(Number(tid), (Number(fields[11]) + Number(fields[12])) / 100); // USER_HZ is 100 on Linux
      }
    } catch {
      // ended meanwhile
    }
  }
  return seconds;
}

// The keys each engine, on Linux, holds with a letter to press the control whose access key
// it is: Firefox follows its own convention, Alt+Shift (Alt alone does nothing there);
// Chromium and WebKitGTK take Alt (and Alt+Shift alike).
export const ACCESS_KEY_MODIFIERS = { chromium: ['Alt'], firefox: ['Alt', 'Shift'], webkit: ['Alt'] };

const WINDOW_BUILT = () => document.getElementById('Front') !== null;

// While the page loads, a question may land between two documents, and is asked again.
async function whenReady(tab, ready, whileLoading = false) {
  const asked = whileLoading ? () => tab.evaluate(ready).catch(() => false) : () => tab.evaluate(ready);
  await waitFor(asked, 'the page to be ready', 30000);
  return tab;
}

class PuppeteerTab {
  constructor(engine, browser, page) {
    this.engine = engine;
    this.browser = browser;
    this.page = page;
    this.other = null;
    this.pageErrors = [];
    page.on('pageerror', (error) => this.pageErrors.push(error.message));
  }

  click(selector) { return this.page.click(selector); }

  keyDown(key) { return this.page.keyboard.down(key); }

  keyUp(key) { return this.page.keyboard.up(key); }

  async accessKey(letter) {
    // Chromium reads the letter's unmodified text, which puppeteer's keyboard leaves out.
    if (this.engine === 'chromium') return pressAccessKey(this.page, letter);
    const modifiers = ACCESS_KEY_MODIFIERS[this.engine];
    for (const modifier of modifiers) await this.page.keyboard.down(modifier);
    await this.page.keyboard.press(letter, { delay: 60 });
    for (const modifier of [...modifiers].reverse()) await this.page.keyboard.up(modifier);
  }

  evaluate(fn, ...args) { return this.page.evaluate(fn, ...args); }

  async viewPixels() {
    const view = await this.page.$('#Front');
    return decodePng(Buffer.from(await view.screenshot({ type: 'png', encoding: 'binary' })));
  }

  // Another tab in front: the page loses the keyboard and is hidden.
  async blur() {
    this.other = await this.browser.newPage();
    await this.other.bringToFront();
  }

  async refocus() {
    await this.page.bringToFront();
    await this.other?.close();
    this.other = null;
  }

  hide() { return this.blur(); }

  show() { return this.refocus(); }

  async errors() { return this.pageErrors; }

  async close() {
    await this.other?.close();
    await this.page.close();
  }
}

class PuppeteerEngine {
  constructor(name, browser) {
    this.name = name;
    this.browser = browser;
  }

  // A new tab. Chromium may refuse to make one while the DevTools session of a service
  // worker it has just stopped is being torn down ("Session with given id not found"): that
  // refusal concerns the test's driver, not the page, so the tab is asked for once more.
  async newPage() {
    try {
      return await this.browser.newPage();
    } catch (error) {
      if (!/Session with given id not found/.test(error.message)) throw error;
      return this.browser.newPage();
    }
  }

  async open(url, { ready = WINDOW_BUILT, whileLoading = false } = {}) {
    const page = await this.newPage();
    const tab = new PuppeteerTab(this.name, this.browser, page);
    await page.setViewport(VIEWPORT);
    if (whileLoading) {
      page.goto(url, { timeout: 0 }).catch(() => {}); // the page's load is the test's to watch
    } else {
      await page.goto(url);
    }
    return whenReady(tab, ready, whileLoading);
  }

  cpuSeconds() { return treeCpuSeconds(this.browser.process().pid); }

  close() { return this.browser.close(); }
}

// W3C key values of the keys the tests press.
const WEBDRIVER_KEYS = {
  ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014', ArrowDown: '\uE015', Escape: '\uE00C',
  Shift: '\uE008', Alt: '\uE00A',
};

// The one tab of a WebDriver session: opening a page navigates it.
class WebDriverTab {
  constructor(session, handle) {
    this.session = session;
    this.handle = handle;
  }

  click(selector) { return this.session.click(selector); }

  key(type, key) {
    const value = WEBDRIVER_KEYS[key] ?? key;
    return this.session.perform([{ type: 'key', id: 'keyboard', actions: [{ type, value }] }]);
  }

  keyDown(key) { return this.key('keyDown', key); }

  keyUp(key) { return this.key('keyUp', key); }

  accessKey(letter) {
    const modifiers = ACCESS_KEY_MODIFIERS.webkit.map((modifier) => WEBDRIVER_KEYS[modifier]);
    return this.session.perform([{ type: 'key', id: 'keyboard', actions: [
      ...modifiers.map((value) => ({ type: 'keyDown', value })),
      { type: 'keyDown', value: letter }, { type: 'pause', duration: 60 }, { type: 'keyUp', value: letter },
      ...[...modifiers].reverse().map((value) => ({ type: 'keyUp', value })),
    ] }]);
  }

  evaluate(fn, ...args) { return this.session.execute(fn, args); }

  // A picture of an element of a canvas comes back black in this engine: the view is cut
  // out of a picture of the page.
  async viewPixels() {
    const [picture, box] = await Promise.all([this.session.screenshot(), this.evaluate(() => {
      const r = document.getElementById('Front').getBoundingClientRect();
      return [r.left, r.top, r.width, r.height].map((v) => Math.round(v * devicePixelRatio));
    })]);
    const [left, top, width, height] = box;
    return decodePng(picture).slice(top, top + height).map((row) => row.slice(left, left + width));
  }

  // A second tab takes the keyboard; the page stays shown.
  async blur() {
    const { handle } = await this.session.newWindow('tab');
    await this.session.switchTo(handle);
  }

  async refocus() {
    await this.session.closeWindow();
    await this.session.switchTo(this.handle);
  }

  // The window minimized: the page is hidden and loses the keyboard.
  hide() { return this.session.minimize(); }

  show() { return this.session.maximize(); }

  // The errors since the page was opened, as its own listener collected them.
  errors() { return this.evaluate(() => window.varloTestErrors ?? ['the error listener is gone']); }

  async close() {
    await this.session.releaseAll();
    await this.session.navigate('about:blank');
  }
}

class WebDriverEngine {
  constructor(name, session, display) {
    this.name = name;
    this.session = session;
    this.display = display;
  }

  async open(url, { ready = WINDOW_BUILT, whileLoading = false } = {}) {
    // The driver answers once the page has loaded.
    if (whileLoading) throw new Error(`${this.name} opens a page only once it has loaded`);
    await this.session.navigate(url);
    const tab = new WebDriverTab(this.session, await this.session.windowHandle());
    await tab.evaluate(() => {
      window.varloTestErrors = [];
      addEventListener('error', (event) => window.varloTestErrors.push(event.message));
      addEventListener('unhandledrejection', (event) => window.varloTestErrors.push(String(event.reason)));
    });
    return whenReady(tab, ready);
  }

  cpuSeconds() { return treeCpuSeconds(this.session.pid); }

  async close() {
    try {
      await this.session.quit();
    } finally {
      await this.display.stop();
    }
  }
}

// Starts `name` (one of ENGINES) with the environment `env`, whose sound server every
// engine plays through; Chromium is muted unless `sound`.
export async function launchEngine(name, { sound = false, env = process.env } = {}) {
  if (name === 'chromium') return new PuppeteerEngine(name, await launchBrowser({ sound, env }));
  if (name === 'firefox') {
    return new PuppeteerEngine(name, await puppeteer.launch({
      browser: 'firefox', executablePath: FIREFOX, headless: true, env,
    }));
  }
  if (name === 'webkit') {
    // The browser's window fills the screen; on one of the other engines' viewport size the
    // page shows its window at zoom 1, as theirs do.
    const display = await startXvfb(`${VIEWPORT.width}x${VIEWPORT.height}`);
    try {
      const session = await WebDriverSession.start({
        driver: WEBKIT_DRIVER,
        env: { ...env, DISPLAY: display.display },
        capabilities: { 'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation'] } },
      });
      await session.command('POST', '/window/rect', { x: 0, y: 0, width: VIEWPORT.width, height: VIEWPORT.height });
      return new WebDriverEngine(name, session, display);
    } catch (error) {
      await display.stop();
      throw error;
    }
  }
  throw new Error(`unknown engine ${name}`);
}
