// One message round trip: the browser handles every event pending before the message comes
// back, input included. Which message turns round sooner depends on the engine: in some a
// message between the two ports of a MessageChannel is the quicker, in others it passes
// through another process (about 0.4 ms) while a message the window posts to itself stays
// in the page (about 0.05 ms). Both are timed at the start and the quicker kept.
// A trip allocates nothing of its own: the loop makes tens of thousands a second, and the
// garbage collections that garbage would bring hold the loop up for milliseconds.
export class RoundTrip {
  constructor() {
    this.wake = null;
    const woken = () => {
      const wake = this.wake;
      this.wake = null;
      if (wake) wake();
    };
    const channel = new MessageChannel();
    channel.port1.onmessage = woken;
    const token = 'varlo-round-trip';
    window.addEventListener('message', (event) => {
      if (event.source === window && event.data === token) woken();
    });
    this.ways = [() => channel.port2.postMessage(0), () => window.postMessage(token, '*')];
    this.post = this.ways[0];
    this.choosing = this.choose().then(() => { this.choosing = null; });
  }

  // Calls `resume` when the message is back.
  next(resume) {
    if (this.choosing) {
      this.choosing.then(() => this.next(resume));
      return;
    }
    this.wake = resume;
    this.post();
  }

  trip(post) {
    return new Promise((resolve) => {
      this.wake = resolve;
      post();
    });
  }

  // Each way makes as many round trips as it can in 8 ms, three times in turn, and the way
  // with the most in its best run is kept: a run the machine interrupts counts for nothing,
  // and a run spans many ticks of the browser's coarsened clock (up to 1 ms).
  async choose() {
    const best = this.ways.map(() => 0);
    for (let run = 0; run < 3; ++run) {
      for (const [way, post] of this.ways.entries()) {
        const end = performance.now() + 8;
        let trips = 0;
        for (; performance.now() < end; ++trips) await this.trip(post);
        best[way] = Math.max(best[way], trips);
      }
    }
    this.post = this.ways[best.indexOf(Math.max(...best))];
  }
}
