// A private sound server for the browser tests, as pulse.py is for the window tests:
// PulseAudio with one null sink, whose monitor is recorded to hear what the browser played.
import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pause, waitFor } from './browser.mjs';

export class PulseServer {
  static async start() {
    const server = new PulseServer();
    await waitFor(() => server.answers(), 'the sound server to start', 15000);
    return server;
  }

  constructor() {
    this.runtime = mkdtempSync(join(tmpdir(), 'varlo-pulse-'));
    chmodSync(this.runtime, 0o700);
    this.env = { ...process.env, XDG_RUNTIME_DIR: this.runtime, HOME: this.runtime };
    this.process = spawn('pulseaudio', ['--daemonize=no', '--exit-idle-time=-1', '-n',
      '--load=module-null-sink sink_name=s', '--load=module-native-protocol-unix'],
    { env: this.env, stdio: 'ignore' });
  }

  answers() {
    if (this.process.exitCode !== null) throw new Error('the sound server ended');
    return spawnSync('pactl', ['info'], { env: this.env, stdio: 'ignore' }).status === 0;
  }

  // The loudest 16-bit sample the sink plays in the next `ms` milliseconds (0: silence),
  // counted from the recorder's first samples: a recorder slow to start on a busy machine
  // still listens the whole time.
  async loudestFor(ms) {
    const recorder = spawn('parec', ['-d', 's.monitor', '--format=s16le', '--channels=2', '--rate=44100'],
      { env: this.env, stdio: ['ignore', 'pipe', 'ignore'] });
    const ended = new Promise((resolve) => recorder.once('exit', resolve));
    const chunks = [];
    recorder.stdout.on('data', (chunk) => chunks.push(chunk));
    await new Promise((resolve, reject) => {
      recorder.stdout.once('data', resolve);
      ended.then(() => reject(new Error('the recorder ended before it recorded')));
    });
    await pause(ms);
    recorder.kill('SIGTERM');
    await ended;
    const samples = Buffer.concat(chunks);
    let loudest = 0;
    for (let at = 0; at + 1 < samples.length; at += 2) loudest = Math.max(loudest, Math.abs(samples.readInt16LE(at)));
    return loudest;
  }

  // How many sound streams are open on the server (a browser's open sound output is one).
  streams() {
    const listed = spawnSync('pactl', ['list', 'short', 'sink-inputs'], { env: this.env, encoding: 'utf8' });
    return listed.stdout.split('\n').filter((line) => line.trim() !== '').length;
  }

  stop() {
    this.process.kill('SIGTERM');
    rmSync(this.runtime, { recursive: true, force: true });
  }
}
