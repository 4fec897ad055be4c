// The tune in the page: FluidSynth built for the browser (js-synthesizer) on an audio
// worklet, with a SoundFont cut to the instruments the tune uses. tune.mid is fetched
// alongside the program (TuneDownload); the program checks it and, when it opens and plays
// it, hands over the tune the synthesizer is to play. Browsers start sound only after the
// user has first acted on the page, so the tune starts at the first click or key press; once
// it has ended, the synthesizer and the sound output are let go. Anything that fails (no Web
// Audio, a file that does not load) leaves the page silent and working; the console's
// verbose level says why.
'use strict';

// The most a tune may have, bytes: the program's own limit (audio/MidiFile.h), written in
// by the build.
const MAX_TUNE_BYTES = Number('@VARLO_MAX_TUNE_BYTES@');

// A tune fetched as the page starts. It is refused by the size its server announces, or once
// more than MAX_TUNE_BYTES have come, and nothing more of it is read. The program looks for
// its tune once, as it starts: take() gives what has come by then and gives up a transfer
// still under way, so the window never waits for the tune.
class TuneDownload {
  constructor(url) {
    this.url = url;
    this.bytes = null;
    this.taken = false;
    this.abort = new AbortController();
    this.load().then((bytes) => { this.bytes = bytes; }, (error) => {
      const why = this.taken ? 'still on its way as the program started: given up' : error.message;
      console.debug(`varlo: music: ${url}: ${why}`);
    });
  }

  take() {
    this.taken = true;
    if (!this.bytes) this.abort.abort();
    return this.bytes;
  }

  async load() {
    const response = await fetch(this.url, { signal: this.abort.signal });
    if (!response.ok) throw new Error(`the server answered ${response.status}`);
    const announced = Number(response.headers.get('Content-Length') ?? 0);
    if (announced > MAX_TUNE_BYTES) this.refuse(`${announced} bytes announced`);
    const reader = response.body.getReader();
    const parts = [];
    let size = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > MAX_TUNE_BYTES) this.refuse(`more than ${MAX_TUNE_BYTES} bytes came`);
      parts.push(value);
    }
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  }

  refuse(why) {
    this.abort.abort();
    throw new Error(`refused: ${why}, and a tune may have at most ${MAX_TUNE_BYTES} bytes`);
  }
}

// The longest the music waits for the browser's audio system to come up, ms.
const OUTPUT_WAIT_MS = 10000;

class VarloMusic {
  // `file(name)` gives the address of the site's file `name` (music/tune.sf2...).
  constructor(file) {
    this.file = file;
    this.tune = null; // the tune's bytes, from the program's play until the tune ends or stops
    this.context = null; // the sound output, while the tune loads and plays
    this.starting = false;
    this.gestured = false;
    this.outputReady = false; // the browser's audio system is up
    this.outputUp = null; // settles when it is
    // Browsers let a page's sound start at a click or a key press (not every key counts:
    // Escape does not), and may suspend it later (another tab or application takes the
    // output, the system sleeps): every such gesture until the tune has ended starts or
    // resumes it.
    const gesture = () => this.gesture();
    window.addEventListener('pointerdown', gesture, true);
    window.addEventListener('keydown', gesture, true);
  }

  // Called by the program.

  play(tune) {
    this.stop();
    this.tune = tune;
    // The first sound output a page makes holds its main thread while the browser starts its
    // audio system (seconds on a busy machine). Asked for its audio devices here, the browser
    // starts it in the background, and the output is made once it is up (or, should the
    // answer never come, after OUTPUT_WAIT_MS).
    if (!this.outputUp) {
      const devices = navigator.mediaDevices?.enumerateDevices?.() ?? Promise.resolve();
      const late = new Promise((resolve) => { setTimeout(resolve, OUTPUT_WAIT_MS); });
      this.outputUp = Promise.race([devices.catch(() => {}), late]).then(() => { this.outputReady = true; });
    }
    if (this.gestured) this.start();
  }

  stop() {
    this.tune = null;
    if (this.context) this.context.close().catch(() => {});
    this.context = null;
  }

  // The page's own.

  gesture() {
    this.gestured = true;
    if (!this.tune) return;
    if (!this.context) {
      this.start();
    } else if (this.context.state === 'suspended') {
      this.context.resume().catch(() => {});
    }
  }

  // Makes the sound output in the gesture that starts the music, where every browser lets it
  // start, unless the browser's audio system is still starting: then once it is up (a browser
  // that wants a gesture for that has the next one resume it), so that the page never waits.
  async start() {
    if (this.starting || this.context || typeof AudioContext !== 'function') return;
    if (!this.outputReady) {
      this.starting = true;
      await this.outputUp;
      this.starting = false;
    }
    const tune = this.tune;
    if (!tune || this.context) return;
    const context = new AudioContext();
    this.context = context;
    try {
      const [font] = await Promise.all([
        fetch(this.file('music/tune.sf2')).then((response) => {
          if (!response.ok) throw new Error(`the SoundFont: ${response.status}`);
          return response.arrayBuffer();
        }),
        loadScript(this.file('music/js-synthesizer.min.js')),
        context.audioWorklet.addModule(this.file('music/libfluidsynth.js'))
          .then(() => context.audioWorklet.addModule(this.file('music/js-synthesizer.worklet.min.js')))
          .then(() => context.audioWorklet.addModule(this.file('music-worklet.js'))),
      ]);
      if (this.context !== context) return; // stopped meanwhile
      const synth = new JSSynth.AudioWorkletNodeSynthesizer();
      synth.init(context.sampleRate);
      synth.createAudioNode(context).connect(context.destination);
      await synth.callFunction('varloQuiet');
      await synth.loadSFont(font);
      await synth.addSMFDataToPlayer(tune);
      if (this.context !== context) return;
      await synth.playPlayer(); // once, to the end
      await synth.waitForPlayerStopped();
      await synth.waitForVoicesStopped();
      console.debug('varlo: music: the tune has ended');
    } catch (error) {
      console.debug('varlo: music: no music:', error);
    }
    if (this.context === context) this.stop();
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
