// The site installed and used without the network: Chromium finds it installable (a
// manifest with the character icon at 192 and 512 px, cut from the sprite sheet as the
// desktop icons are); the service worker keeps every file of the build, the music's
// included, and the page opens and plays from them once the server is gone; a new build
// replaces the old cache, and the page opened after that is the new build.
import assert from 'node:assert/strict';
import { readFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { siteFile } from '../../web/site.mjs';
import { SITE, launchBrowser, openPage, viewPixels, waitFor } from '../support/browser.mjs';
import { anotherBuild, keptFiles } from '../support/builds.mjs';
import { serveFaults } from '../support/faults.mjs';
import { decodePng } from '../support/png.mjs';
import { Scene, equalPictures } from '../support/scene.mjs';

const source = (path) => fileURLToPath(new URL(`../../${path}`, import.meta.url));

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// Once the service worker has taken over: the site's caches, each with the paths it keeps.
async function kept(page) {
  await waitFor(() => page.evaluate(async () => Boolean((await navigator.serviceWorker.getRegistration())?.active)),
    'the service worker active', 30000);
  return page.evaluate(async () => Promise.all((await caches.keys()).map(async (name) => ({
    name,
    paths: (await (await caches.open(name)).keys()).map((request) => new URL(request.url).pathname.slice(1)).sort(),
  }))));
}

describe('installed and offline', () => {
  it('is installable, with the character icon at 192 and 512 px cut as the desktop icons are', async () => {
    const site = await serveFaults(SITE);
    const page = await openPage(browser, site.url);
    const cdp = await page.createCDPSession();
    assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
    const manifest = JSON.parse(readFileSync(join(SITE, 'manifest.webmanifest'), 'utf8'));
    assert.equal(manifest.display, 'standalone');
    assert.deepEqual(manifest.icons.map((icon) => icon.sizes), ['192x192', '512x512']);
    const desktop = decodePng(readFileSync(source('packaging/icons/varlo-32.png')), { alpha: true });
    for (const icon of manifest.icons) {
      const picture = decodePng(readFileSync(join(SITE, icon.src)), { alpha: true });
      const size = Number(icon.sizes.split('x')[0]);
      const scale = size / desktop.length;
      assert.equal(picture.length, size);
      assert.ok(picture.every((row, y) => row.length === size && row.every((p, x) => p === desktop[Math.floor(y / scale)][Math.floor(x / scale)])),
        `${icon.src}: the 32 px icon with every pixel ${scale} x ${scale}`);
    }
    await page.close();
    site.close();
  });

  it('opens and plays with the server gone, the music kept too', async () => {
    const site = await serveFaults(SITE);
    const page = await openPage(browser, site.url);
    const caches = await kept(page);
    assert.equal(caches.length, 1);
    assert.deepEqual(caches[0].paths, keptFiles(SITE).sort());
    for (const name of ['music/tune.sf2', 'music/libfluidsynth.js']) assert.ok(caches[0].paths.includes(siteFile(SITE, name)));
    site.close();
    await page.reload();
    await page.waitForSelector('#Front');
    await page.click('#cmdRun');
    const first = new Scene().expected(0, 0, 0, 0);
    await waitFor(async () => equalPictures(await viewPixels(page), first), 'the first frame, exact, offline');
    const music = ['tune.mid', 'music/tune.sf2'].map((name) => siteFile(SITE, name));
    const sizes = await page.evaluate(async (names) => Promise.all(names.map(
      async (name) => (await (await fetch(name)).arrayBuffer()).byteLength)), music);
    assert.deepEqual(sizes, music.map((name) => readFileSync(join(SITE, name)).length));
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  it('replaces the old cache with a new build, and opens the new build the next time', async () => {
    const style = `${readFileSync(join(SITE, siteFile(SITE, 'page.css')), 'utf8')}\n/* another build */\n`;
    const folder = anotherBuild(SITE, { 'page.css': Buffer.from(style) });
    const site = await serveFaults(SITE);
    const stylesheet = (page) => page.evaluate(() => new URL(document.styleSheets[0].href).pathname.slice(1));
    try {
      const page = await openPage(browser, site.url);
      const [before] = await kept(page);
      site.change({ folder });
      await page.reload();
      await page.waitForSelector('#Front');
      assert.equal(await stylesheet(page), siteFile(SITE, 'page.css'), 'the kept build, opened at once');
      await waitFor(async () => {
        const names = await page.evaluate(async () => caches.keys());
        return names.length === 1 && names[0] !== before.name;
      }, 'the new build in place of the old');
      const keptStyle = await page.evaluate(async (name) => (await caches.match(name)).text(), siteFile(folder, 'page.css'));
      assert.match(keptStyle, /another build/);
      await page.reload();
      await page.waitForSelector('#Front');
      assert.equal(await stylesheet(page), siteFile(folder, 'page.css'), 'the new build, the next time');
      await page.close();
    } finally {
      site.close();
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
