// The window's zoom: the largest whole zoom, at least 1, at which the whole window fits the
// viewport (with the steering pad beside or below it where the pad is shown). The zoom is
// then taken to the nearest whole number of device pixels per design pixel, so that at any
// device pixel ratio, fractional ones included, every pixel of the view is the same whole
// block of device pixels; the window's corner lies on a device pixel. It follows resizing,
// rotation, page zoom and a change of pointer.

const MARGIN = 16; // CSS px round the window and the pad, at least

export class VarloFit {
  constructor(desk, windowElement, pad) {
    this.desk = desk;
    this.window = windowElement;
    this.pad = pad;
    this.resolution = null;
    addEventListener('resize', () => this.fit());
    matchMedia('(pointer: coarse)').addEventListener('change', () => this.fit());
  }

  fit() {
    if (this.window.hidden) return;
    const ratio = devicePixelRatio || 1;
    const css = (devicePixels) => devicePixels / ratio; // CSS px for whole device pixels
    const margin = css(Math.round(MARGIN * ratio));
    this.window.style.zoom = '';
    this.desk.style.margin = `${margin}px`;
    const unit = this.window.getBoundingClientRect(); // the window at zoom 1
    const padShown = getComputedStyle(this.pad).display !== 'none';
    const pad = padShown ? this.pad.getBoundingClientRect() : null;
    const gap = parseFloat(getComputedStyle(this.desk).columnGap) || 0; // between the window and the pad
    const room = { width: document.documentElement.clientWidth - 2 * margin,
      height: document.documentElement.clientHeight - 2 * margin };
    const largest = Math.max(1, Math.floor(Math.min(room.width / unit.width, room.height / unit.height)));
    // Each whole zoom from the largest down, at the whole device scale nearest to it and at
    // the one below: the first that fits with the pad, else zoom 1 at its nearest.
    let chosen = null;
    for (let zoom = largest; zoom >= 1 && !chosen; --zoom) {
      for (const device of [Math.round(zoom * ratio), Math.floor(zoom * ratio)]) {
        const scale = css(Math.max(1, device));
        const arrangement = this.arrange(unit.width * scale, unit.height * scale, pad, gap, room);
        if (arrangement) {
          chosen = { scale, arrangement };
          break;
        }
      }
    }
    chosen ??= { scale: css(Math.max(1, Math.round(ratio))), arrangement: 'row' };
    this.window.style.zoom = String(chosen.scale);
    this.desk.classList.toggle('column', chosen.arrangement === 'column');
    // Centred across the page, its left edge on a device pixel.
    const width = this.desk.getBoundingClientRect().width;
    const left = Math.max(Math.round(MARGIN * ratio), Math.round(((document.documentElement.clientWidth - width) / 2) * ratio));
    this.desk.style.marginLeft = `${css(left)}px`;
    this.watchResolution(ratio);
  }

  // 'row' with the pad right of the window, 'column' with it below, or null when the
  // window (and the pad) of that size do not fit.
  arrange(width, height, pad, gap, room) {
    if (!pad) return width <= room.width && height <= room.height ? 'row' : null;
    if (width + gap + pad.width <= room.width && Math.max(height, pad.height) <= room.height) return 'row';
    if (Math.max(width, pad.width) <= room.width && height + gap + pad.height <= room.height) return 'column';
    return null;
  }

  // The device pixel ratio can change with no change of size (a window moved to another
  // screen, some page zooms).
  watchResolution(ratio) {
    this.resolution?.removeEventListener('change', this.refit);
    this.refit ??= () => this.fit();
    this.resolution = matchMedia(`(resolution: ${ratio}dppx)`);
    this.resolution.addEventListener('change', this.refit);
  }
}
