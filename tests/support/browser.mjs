// Drives the browser edition in Debian's Chromium, headless, through puppeteer-core: the
// site served from a folder on 127.0.0.1, pages at a chosen device scale, pictures of the
// view as the user sees them, and waits on conditions.
import puppeteer from 'puppeteer-core';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve } from '../../web/serve.mjs';
import { siteFile } from '../../web/site.mjs';
import { decodePng } from './png.mjs';

export const SITE = process.env.VARLO_SITE ?? '';
const CHROMIUM = process.env.VARLO_CHROMIUM ?? '/usr/bin/chromium';

// Flags that keep a headless browser from reaching out to the network at start-up.
const QUIET = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];

// `args` adds to the browser's flags; `viewport` null leaves each page the window's own size
// and scale instead of an emulated one.
export async function launchBrowser({ sound = false, env = process.env, args = [], viewport } = {}) {
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [...QUIET, ...args],
    env,
    // The browser plays through the sound server in `env` when a test listens.
    ignoreDefaultArgs: sound ? ['--mute-audio'] : [],
    ...(viewport === undefined ? {} : { defaultViewport: viewport }),
  });
}

// The site (VARLO_SITE unless told), or a copy of it without `missing` files (by their
// plain names: tune.mid), served on a free port.
export async function serveSite({ site = SITE, missing = [] } = {}) {
  let folder = site;
  let copy = null;
  if (missing.length > 0) {
    copy = mkdtempSync(join(tmpdir(), 'varlo-site-'));
    cpSync(site, copy, { recursive: true });
    for (const file of missing) rmSync(join(copy, siteFile(site, file)));
    folder = copy;
  }
  const server = await serve(folder);
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close() {
      server.close();
      if (copy) rmSync(copy, { recursive: true, force: true });
    },
  };
}

// A new page at `url` once the program has built its window; page errors are collected in
// `page.errors`. `beforeLoad(page)` (async) runs before the page is opened.
export async function openPage(browser, url, { scale = 1, beforeLoad = null } = {}) {
  const page = await browser.newPage();
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.setViewport({ width: 640, height: 480, deviceScaleFactor: scale });
  if (beforeLoad) await beforeLoad(page);
  await page.goto(url);
  await page.waitForSelector('#Front');
  return page;
}

// The view as shown, in device pixels: rows of 0xRRGGBB.
export async function viewPixels(page) {
  const view = await page.$('#Front');
  return decodePng(Buffer.from(await view.screenshot({ type: 'png', encoding: 'binary' })));
}

export const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until `condition` (async) holds; fails after `timeout` ms.
export async function waitFor(condition, what, timeout = 10000) {
  const deadline = Date.now() + timeout;
  for (;;) {
    if (await condition()) return;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await pause(20);
  }
}

// Holds a key for at least `ms` milliseconds; returns how long it was held.
export async function hold(page, key, ms) {
  const began = Date.now();
  await page.keyboard.down(key);
  await pause(ms);
  await page.keyboard.up(key);
  return Date.now() - began;
}

// The window's controls as the page shows them: the design's ids.
export const CONTROL_IDS = ['Front', 'cmdRun', 'cmdStop', 'optWalk', 'optRun', 'optPlod'];

// Presses Alt with a letter as a person at the keyboard does, so that the browser runs the
// access key (it reads the key's unmodified text on the key-down).
export async function pressAccessKey(page, letter) {
  const cdp = await page.createCDPSession();
  const key = { key: letter, code: `Key${letter.toUpperCase()}`, windowsVirtualKeyCode: letter.toUpperCase().charCodeAt(0) };
  const alt = { key: 'Alt', code: 'AltLeft', windowsVirtualKeyCode: 18 };
  await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', modifiers: 1, ...alt });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', modifiers: 1, text: letter, unmodifiedText: letter, ...key });
  await pause(60);
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', modifiers: 1, ...key });
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', modifiers: 0, ...alt });
  await cdp.detach();
}

// Which control has the keyboard focus, by id.
export const focused = (page) => page.evaluate(() => document.activeElement?.id ?? '');

// Whether each button is enabled: [Start, Pause].
export const buttonsEnabled = (page) =>
  page.evaluate(() => ['cmdRun', 'cmdStop'].map((id) => !document.getElementById(id).disabled));
