// Deploys: every file the page and its service worker load, but index.html, sw.js and the
// manifest, is named by its content; a deploy half done (the new build's files uploaded
// over the old build's, index.html not yet) still opens the old build whole, and the new
// index.html, uploaded last, opens the new build whole.
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { contentName, siteNames } from '../../web/site.mjs';
import { SITE, launchBrowser, openPage, waitFor } from '../support/browser.mjs';
import { anotherBuild, keptFiles } from '../support/builds.mjs';
import { serveFaults } from '../support/faults.mjs';

const FIXED = ['index.html', 'sw.js', 'manifest.webmanifest'];

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// The site's paths the server has sent, each once, but its fixed names.
const contentNamed = (site) => [...new Set(site.served.filter((path) => !FIXED.includes(path)))];

describe('deploys', () => {
  it('names every file the page and its service worker load by its content', async () => {
    const site = await serveFaults(SITE);
    try {
      const page = await openPage(browser, site.url);
      // The service worker's install fetches every file it keeps.
      await waitFor(() => keptFiles(SITE).every((name) => site.served.includes(name)), 'every kept file fetched', 30000);
      const plain = Object.fromEntries(Object.entries(siteNames(SITE)).map(([name, served]) => [served, name]));
      for (const path of contentNamed(site).filter((name) => !name.endsWith('.txt'))) {
        assert.ok(plain[path], `${path} is a file of the build`);
        assert.equal(contentName(plain[path], readFileSync(join(SITE, path))), path, `${path} is named by its content`);
      }
      await page.close();
    } finally {
      site.close();
    }
  });

  it('opens one build whole while the new build is uploaded over the old, index.html last', async () => {
    // The new build: another program script, as when the program changes.
    const script = readFileSync(join(SITE, siteNames(SITE)['varlo.js']));
    const next = anotherBuild(SITE, { 'varlo.js': Buffer.concat([script, Buffer.from('\n// another build\n')]) });
    // Half uploaded: the new build's files named by content, not yet its fixed ones.
    const half = mkdtempSync(join(tmpdir(), 'varlo-upload-'));
    cpSync(next, half, { recursive: true });
    for (const name of FIXED) rmSync(join(half, name));
    const builds = [SITE, next].map((folder) => new Set(Object.values(siteNames(folder))));
    try {
      for (const [step, folders, build] of [['half done', [half, SITE], 0], ['done', [next, SITE], 1]]) {
        // A site of its own for each step, so that no service worker carries one over.
        const site = await serveFaults(folders);
        try {
          const page = await openPage(browser, site.url);
          const loaded = contentNamed(site).filter((path) => !path.endsWith('.txt'));
          assert.ok(loaded.length > 0);
          for (const path of loaded) assert.ok(builds[build].has(path), `${step}: ${path} is of the build index.html names`);
          assert.deepEqual(page.errors, []);
          await page.close();
        } finally {
          site.close();
        }
      }
    } finally {
      rmSync(next, { recursive: true, force: true });
      rmSync(half, { recursive: true, force: true });
    }
  });
});
