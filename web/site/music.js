// The tune in the page: FluidSynth built for the browser (js-synthesizer) on an audio
// worklet, with a SoundFont cut to the instruments the tune uses. The program hands over the
// checked tune when it opens and plays it; browsers start sound only after the user has
// first acted on the page, so the tune starts at the first click or key press. Anything
// that fails (no Web Audio, a file that does not load) leaves the page silent and working.
'use strict';

class VarloMusic {
  constructor() {
    this.tune = null; // the tune's bytes while it is to be played
    this.context = null;
    this.gestured = false;
    // Browsers let a page's sound start at a click or a key press; not every key counts
    // (Escape does not), so a context that is still held back is tried again at the next.
    const gesture = () => {
      this.gestured = true;
      if (!this.context) {
        this.start();
      } else if (this.context.state === 'suspended') {
        this.context.resume().catch(() => {});
      } else {
        window.removeEventListener('pointerdown', gesture, true);
        window.removeEventListener('keydown', gesture, true);
      }
    };
    window.addEventListener('pointerdown', gesture, true);
    window.addEventListener('keydown', gesture, true);
  }

  // Called by the program.

  play(tune) {
    this.stop();
    this.tune = tune;
    if (this.gestured) this.start();
  }

  stop() {
    this.tune = null;
    if (this.context) this.context.close().catch(() => {});
    this.context = null;
  }

  // The page's own.

  async start() {
    const tune = this.tune;
    if (!tune || this.context || typeof AudioContext !== 'function') return;
    const context = new AudioContext();
    this.context = context;
    try {
      const [font] = await Promise.all([
        fetch('music/tune.sf2').then((response) => {
          if (!response.ok) throw new Error(`the SoundFont: ${response.status}`);
          return response.arrayBuffer();
        }),
        loadScript('music/js-synthesizer.min.js'),
        context.audioWorklet.addModule('music/libfluidsynth.js')
          .then(() => context.audioWorklet.addModule('music/js-synthesizer.worklet.min.js')),
      ]);
      if (this.context !== context) return; // stopped meanwhile
      const synth = new JSSynth.AudioWorkletNodeSynthesizer();
      synth.init(context.sampleRate);
      synth.createAudioNode(context).connect(context.destination);
      await synth.loadSFont(font);
      await synth.addSMFDataToPlayer(tune);
      if (this.context !== context) return;
      await synth.playPlayer(); // once, to the end
    } catch (error) {
      console.debug('varlo.music: no music:', error);
      if (this.context === context) this.stop();
    }
  }
}

function loadScript(src) {
  return new Promise((resolve, reject) => {
    if (document.querySelector(`script[src="${src}"]`)) {
      resolve();
      return;
    }
    const script = document.createElement('script');
    script.src = src;
    script.onload = resolve;
    script.onerror = () => reject(new Error(`${src} did not load`));
    document.head.append(script);
  });
}
