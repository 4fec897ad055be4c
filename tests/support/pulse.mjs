// A private sound server for the browser tests, as pulse.py is for the window tests:
// PulseAudio with one null sink, whose monitor is recorded to hear what the browser played.
import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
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
    this.recordings = 0;
    this.process = spawn('pulseaudio', ['--daemonize=no', '--exit-idle-time=-1', '-n',
      '--load=module-null-sink sink_name=s', '--load=module-native-protocol-unix'],
    { env: this.env, stdio: 'ignore' });
  }

  answers() {
    if (this.process.exitCode !== null) throw new Error('the sound server ended');
    return spawnSync('pactl', ['info'], { env: this.env, stdio: 'ignore' }).status === 0;
  }

  // The loudest 16-bit sample the sink plays in the next `ms` milliseconds (0: silence).
  async loudestFor(ms) {
    const path = join(this.runtime, `recording-${this.recordings++}.raw`);
    const recorder = spawn('parec', ['-d', 's.monitor', '--format=s16le', '--channels=2', '--rate=44100', path],
      { env: this.env, stdio: 'ignore' });
    // The recording starts once the recorder has made its file (slow on a busy machine).
    await waitFor(() => existsSync(path) || recorder.exitCode !== null, 'the recorder to start', 15000);
    await pause(ms);
    recorder.kill('SIGTERM');
    await new Promise((resolve) => (recorder.exitCode !== null ? resolve() : recorder.once('exit', resolve)));
    const samples = readFileSync(path);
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
