// node tools/screenshot/make_web_screenshot.mjs <site folder> <output.png>: the picture of
// the browser edition in README.md. Serves the built site, opens it in headless Chromium,
// presses Start, walks the character right and then down for a moment, and writes the
// page's window as a PNG.
import { writeFileSync } from 'node:fs';
import { hold, launchBrowser, openPage, pause, serveSite } from '../../tests/support/browser.mjs';

const [folder, output] = process.argv.slice(2);
if (!folder || !output) {
  console.error('usage: node tools/screenshot/make_web_screenshot.mjs SITE_FOLDER OUTPUT.png');
  process.exit(2);
}
const site = await serveSite({ site: folder });
const browser = await launchBrowser();
try {
  const page = await openPage(browser, site.url);
  await page.click('#cmdRun');
  await pause(200);
  await hold(page, 'ArrowRight', 500);
  await hold(page, 'ArrowDown', 300);
  await pause(200);
  const window = await page.$('#Form1');
  writeFileSync(output, await window.screenshot({ type: 'png', encoding: 'binary' }));
} finally {
  await browser.close();
  site.close();
}
