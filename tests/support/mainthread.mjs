// What a page's main thread did while a test acted, as the browser's own trace records it:
// every task it ran, with the time the task held the thread (wall) and the processor time it
// used (thread time), and every wait of the thread on another thread or process (a
// synchronous call into the browser, say). Thread time does not grow when other processes
// take the processor, so it measures the page's own work on any machine; a wait measures what
// the page makes the thread wait for.

const CATEGORIES = ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'base'];
const WAITS = /^ScopedBlockingCall/;

// Runs `during` (async) with the page's main thread traced. Resolves to { tasks, waits },
// each a list of { wall, cpu } in milliseconds (a wait's cpu is the thread's while it waited).
export async function traceMainThread(page, during) {
  await page.tracing.start({ categories: CATEGORIES });
  let trace;
  try {
    await during();
  } finally {
    trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString());
  }
  const events = trace.traceEvents;
  const started = events.find((event) => event.name === 'TracingStartedInBrowser');
  const pid = started.args.data.frames.find((frame) => !frame.parent).processId;
  const main = events.find((event) => event.ph === 'M' && event.name === 'thread_name' && event.pid === pid &&
    event.args.name === 'CrRendererMain');
  const on = (event) => event.pid === main.pid && event.tid === main.tid && event.ph === 'X';
  // One thread cannot use more processor time than the time that passes: Chromium's trace
  // gives a task that posts a message to its own window a thread time of tens of
  // milliseconds over its wall time, so a task's processor time is the lesser of the two.
  const timing = (event) => ({ wall: event.dur / 1000, cpu: Math.min(event.tdur ?? 0, event.dur) / 1000 });
  return {
    tasks: events.filter((event) => on(event) && event.name === 'RunTask').map(timing),
    waits: events.filter((event) => on(event) && WAITS.test(event.name)).map(timing),
  };
}

// The largest value of `key` among `timings` (0 for none).
export const longest = (timings, key) => timings.reduce((most, timing) => Math.max(most, timing[key]), 0);
