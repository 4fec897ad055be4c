// Loaded by the browser bench ahead of the page's own scripts (web_bench.mjs serves it in
// every page it measures): watches the program from inside the page through the page
// object it is given. window.bench holds the passes and steps while Right is held (steps
// through the bench build's probe of the step timer), the key times, the times frames were
// put on the canvas and the first present's paint.
'use strict';

(function watch() {
  const bench = {
    passes: 0, steps: 0, held: false, last: 0, down: 0, up: 0, pressed: 0, presents: [], firstPaint: null,
  };
  window.bench = bench;
  addEventListener('keydown', (e) => {
    bench.pressed = e.timeStamp;
    if (e.code === 'ArrowRight' && !e.repeat) {
      bench.held = true;
      bench.down = e.timeStamp;
    }
  }, true);
  addEventListener('keyup', (e) => {
    if (e.code === 'ArrowRight') {
      bench.held = false;
      bench.up = e.timeStamp;
    }
  }, true);
  let real;
  Object.defineProperty(window, 'createVarlo', {
    configurable: true,
    set(value) { real = value; },
    get() {
      return real && ((program) => {
        const page = program.page;
        const doEvents = page.doEvents.bind(page);
        page.doEvents = (resume) => {
          if (bench.held) {
            bench.passes += 1;
            if (program._ProbeNextMoveTime) {
              const scheduled = program._ProbeNextMoveTime();
              if (scheduled !== bench.last) {
                bench.last = scheduled;
                bench.steps += 1;
              }
            }
          }
          doEvents(resume);
        };
        const present = page.present.bind(page);
        page.present = (...args) => {
          bench.presents.push(performance.now());
          present(...args);
          if (bench.firstPaint === null) {
            bench.firstPaint = 0;
            requestAnimationFrame(() => { bench.firstPaint = performance.now(); });
          }
        };
        return real(program);
      });
    },
  });
}());
