// The steering pad: eight directions, each held down as long as a finger (or any pointer)
// stays on it, as the arrow keys it stands for. Each finger holds the keys of the direction
// under it, as a source of its own (so several fingers hold the keys of all their
// directions, and the keyboard's own keys are apart); a finger that slides to another
// direction lets go of the keys it no longer covers and takes the new ones; one that leaves
// the pad, is lifted or cancelled lets go of all of its own. A hidden page or a lost focus
// lets go of everything.
export class VarloPad {
  constructor(element, key) {
    this.element = element;
    this.key = key; // key(source, down, code): the path the keyboard's keys take
    this.fingers = new Map(); // pointer id: the direction under it, or null
    element.addEventListener('pointerdown', (event) => {
      // No focus, selection or emulated mouse events from a press on the pad.
      event.preventDefault();
      // Every move of this pointer comes here, wherever it goes.
      element.setPointerCapture(event.pointerId);
      this.fingers.set(event.pointerId, null);
      this.track(event);
    });
    element.addEventListener('pointermove', (event) => this.track(event));
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) {
      element.addEventListener(type, (event) => this.lift(event.pointerId));
    }
    window.addEventListener('blur', () => this.releaseAll());
    window.addEventListener('pagehide', () => this.releaseAll());
    document.addEventListener('visibilitychange', () => {
      if (document.visibilityState !== 'visible') this.releaseAll();
    });
  }

  // The direction under a pointer that is down on the pad.
  track(event) {
    if (!this.fingers.has(event.pointerId)) return;
    const under = document.elementFromPoint(event.clientX, event.clientY);
    const direction = under && this.element.contains(under) ? under.closest('[data-keys]') : null;
    this.cover(event.pointerId, direction);
  }

  lift(pointerId) {
    if (!this.fingers.has(pointerId)) return;
    this.cover(pointerId, null);
    this.fingers.delete(pointerId);
  }

  releaseAll() {
    for (const pointerId of [...this.fingers.keys()]) this.lift(pointerId);
  }

  // Finger `pointerId` now covers `direction` (null: none): it lets go of the keys it no
  // longer covers and takes the new ones.
  cover(pointerId, direction) {
    const was = this.fingers.get(pointerId);
    if (was === direction) return;
    const keys = (covered) => covered?.dataset.keys.split(' ') ?? [];
    for (const code of keys(was)) if (!keys(direction).includes(code)) this.key(pointerId, false, code);
    for (const code of keys(direction)) if (!keys(was).includes(code)) this.key(pointerId, true, code);
    this.fingers.set(pointerId, direction);
    const touched = new Set(this.fingers.values());
    for (const each of this.element.querySelectorAll('[data-keys]')) each.classList.toggle('held', touched.has(each));
  }
}
