// Reading the PNG pictures the browser's screenshots are, with pngjs: rows of 0xRRGGBB
// values, top row first.
import pngjs from 'pngjs';

export function decodePng(buffer) {
  const { width, height, data } = pngjs.PNG.sync.read(buffer); // 8-bit RGBA, whatever the file's format
  const rows = [];
  for (let y = 0; y < height; ++y) {
    const row = [];
    for (let x = 0; x < width; ++x) {
      const at = 4 * (y * width + x);
      row.push((data[at] << 16) | (data[at + 1] << 8) | data[at + 2]);
    }
    rows.push(row);
  }
  return rows;
}
