// node tools/screenshot/make_web_screenshot.mjs <site folder> <output.png> <phone output.png>:
// the pictures of the browser edition in README.md. Serves the built site and opens it in
// headless Chromium twice: on a desktop, presses Start, walks the character right and then
// down for a moment and writes the page's window; on a phone-sized screen with touch
// (390 x 844), taps Start, steers down and right with a finger on the pad and writes the
// whole screen while the finger is still down.
import { writeFileSync } from 'node:fs';
import { hold, launchBrowser, openPage, pause, serveSite } from '../../tests/support/browser.mjs';
import { Fingers, PHONE, openOn, padPoint } from '../../tests/support/devices.mjs';

const [folder, output, phoneOutput] = process.argv.slice(2);
if (!folder || !output || !phoneOutput) {
  console.error('usage: node tools/screenshot/make_web_screenshot.mjs SITE_FOLDER OUTPUT.png PHONE_OUTPUT.png');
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

  // The phone at ratio 1: the window at zoom 2 is in whole pixels, and the picture stays small.
  const phone = await openOn(browser, site.url, { ...PHONE, deviceScaleFactor: 1 });
  await phone.tap('#cmdRun');
  await pause(200);
  const fingers = await Fingers.on(phone);
  await fingers.put(1, await padPoint(phone, 'Right'));
  await pause(500);
  await fingers.move(1, await padPoint(phone, 'Down Right'));
  await pause(300);
  writeFileSync(phoneOutput, await phone.screenshot({ type: 'png', encoding: 'binary' }));
  await fingers.lift();
} finally {
  await browser.close();
  site.close();
}
