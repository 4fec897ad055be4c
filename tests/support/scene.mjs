// What the view must show for a player position, facing and walk frame, built from the
// committed pictures with the mask rule the program uses (the same as harness.Scene), and
// the inverse: which player a picture of the view shows.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { design } from './design.mjs';

const CELL = design.sprite_cell;
const [VIEW_WIDTH, VIEW_HEIGHT] = design.controls.Front.slice(2);

// A 24-bit bottom-up bitmap as rows of 0xRRGGBB values, top row first.
function readBmp(path) {
  const data = readFileSync(path);
  const offset = data.readUInt32LE(10);
  const width = data.readInt32LE(18);
  const height = data.readInt32LE(22);
  const stride = Math.floor((width * 3 + 3) / 4) * 4;
  const rows = [];
  for (let y = 0; y < height; ++y) {
    const base = offset + (height - 1 - y) * stride;
    const row = [];
    for (let x = 0; x < width; ++x) {
      row.push((data[base + 3 * x + 2] << 16) | (data[base + 3 * x + 1] << 8) | data[base + 3 * x]);
    }
    rows.push(row);
  }
  return rows;
}

export class Scene {
  constructor(assets = process.env.VARLO_ASSETS) {
    this.sheet = readBmp(join(assets, 'sprites.bmp'));
    this.tile = readBmp(join(assets, 'tile.bmp'));
  }

  grass(x, y) { return this.tile[y % this.tile.length][x % this.tile[0].length]; }

  expected(px, py, frame, facing) {
    const rows = [];
    for (let y = 0; y < VIEW_HEIGHT; ++y) {
      const row = [];
      for (let x = 0; x < VIEW_WIDTH; ++x) {
        let pixel = this.grass(x, y);
        const cx = x - px;
        const cy = y - py;
        if (cx >= 0 && cx < CELL && cy >= 0 && cy < CELL) {
          const sx = frame * 2 * CELL + cx;
          const sy = facing * CELL + cy;
          pixel = ((pixel | this.sheet[sy][sx + CELL]) & this.sheet[sy][sx]) >>> 0;
        }
        row.push(pixel);
      }
      rows.push(row);
    }
    return rows;
  }

  // The top-left corner of the character's outline inside its cell.
  cellCorner(frame, facing) {
    let left = CELL;
    let top = CELL;
    for (let cy = 0; cy < CELL; ++cy) {
      for (let cx = 0; cx < CELL; ++cx) {
        if (this.sheet[facing * CELL + cy][frame * 2 * CELL + CELL + cx] !== 0) {
          left = Math.min(left, cx);
          top = Math.min(top, cy);
        }
      }
    }
    return [left, top];
  }

  // [x, y, frame, facing] whose picture matches `view` exactly, or null.
  findPlayer(view) {
    let left = Infinity;
    let top = Infinity;
    view.forEach((row, y) => row.forEach((p, x) => {
      if (p !== this.grass(x, y)) {
        left = Math.min(left, x);
        top = Math.min(top, y);
      }
    }));
    if (left === Infinity) return null;
    for (let facing = 0; facing < 4; ++facing) {
      for (let frame = 0; frame < 2; ++frame) {
        const [cornerX, cornerY] = this.cellCorner(frame, facing);
        // A character pixel that equals the grass under it can shift the outline found.
        for (let dy = 0; dy < 3; ++dy) {
          for (let dx = 0; dx < 3; ++dx) {
            const px = left - cornerX - dx;
            const py = top - cornerY - dy;
            if (equalPictures(this.expected(px, py, frame, facing), view)) return [px, py, frame, facing];
          }
        }
      }
    }
    return null;
  }
}

export function equalPictures(a, b) {
  return a.length === b.length && a.every((row, y) => row.length === b[y].length && row.every((p, x) => p === b[y][x]));
}

// Every pixel as a factor x factor block.
export function scaled(rows, factor) {
  return rows.flatMap((row) => {
    const wide = row.flatMap((p) => Array(factor).fill(p));
    return Array.from({ length: factor }, () => wide);
  });
}
