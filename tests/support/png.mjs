// Reading the PNG pictures the browser's screenshots and the site's icons are, with pngjs:
// rows of 0xRRGGBB values, top row first, or with `alpha` 0xAARRGGBB.
import pngjs from 'pngjs';

export function decodePng(buffer, { alpha = false } = {}) {
  const { width, height, data } = pngjs.PNG.sync.read(buffer); // 8-bit RGBA, whatever the file's format
  const rows = [];
  for (let y = 0; y < height; ++y) {
    const row = [];
    for (let x = 0; x < width; ++x) {
      const at = 4 * (y * width + x);
      const rgb = (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
      row.push(alpha ? data[at + 3] * 0x1000000 + rgb : rgb);
    }
    rows.push(row);
  }
  return rows;
}
