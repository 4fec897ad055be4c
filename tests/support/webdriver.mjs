// A small W3C WebDriver client over HTTP (Node's fetch), for browsers that puppeteer does not
// drive: a driver process started on a free port, one session, the commands the browser
// tests use. And a private X server, for a browser that has no headless mode.
import { spawn } from 'node:child_process';
import { readdirSync, readFileSync, readlinkSync } from 'node:fs';

class WebDriverError extends Error {
  constructor(command, value) {
    super(`${command}: ${value.error}: ${value.message}`);
    this.error = value.error;
  }
}

// Resolves once `child` has written a line to its file descriptor 3; to that line.
function firstLine(child, what) {
  return new Promise((resolve, reject) => {
    let text = '';
    child.stdio[3].on('data', (data) => {
      text += data;
      if (text.includes('\n')) resolve(text.trim());
    });
    child.once('exit', (code) => reject(new Error(`${what} ended (${code}) before it was ready`)));
  });
}

// Runs `command` in a process group of its own (with what it starts: a driver's browser)
// under a shell that ends the whole group when the command ends or when its standard input
// closes: when stop() closes it, or when this process ends in any way, killed included.
// File descriptors from 3 on are the command's as `options.stdio` gives them.
const GROUP = 'exec 4<&0; (read -r _ <&4; kill -TERM 0) & "$@" 4<&- </dev/null; kill -TERM 0';

function startGroup(command, args, { stdio = [], ...options }) {
  const child = spawn('sh', ['-c', GROUP, 'sh', command, ...args],
    { ...options, detached: true, stdio: ['pipe', 'ignore', 'ignore', ...stdio.slice(3)] });
  child.stop = () => {
    if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
    const ended = new Promise((resolve) => child.once('exit', resolve));
    child.stdin.end();
    return ended;
  };
  return child;
}

// Xvfb on a display number it picks itself; `display` is ':N'.
export async function startXvfb(size = '1024x768') {
  const server = startGroup('Xvfb', ['-displayfd', '3', '-nolisten', 'tcp', '-screen', '0', `${size}x24`],
    { stdio: [, , , 'pipe'] });
  const number = await firstLine(server, 'Xvfb');
  return { display: `:${number}`, stop: server.stop };
}

// The TCP port on 127.0.0.1 a process of the process group `group` listens on, or null:
// the sockets the group's processes hold (/proc/PID/fd) looked up in the kernel's table of
// TCP sockets, whose lines read "sl local_address rem_address st ... inode" with the
// address as hex IP:PORT and st 0A for listening.
function listeningPort(group) {
  const sockets = new Set();
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
      // After the command's name, in parentheses: state, parent, process group.
      if (Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[2]) !== group) continue;
      for (const fd of readdirSync(`/proc/${pid}/fd`)) {
        const socket = /^socket:\[(\d+)\]$/.exec(readlinkSync(`/proc/${pid}/fd/${fd}`));
        if (socket) sockets.add(socket[1]);
      }
    } catch {
      // The process ended meanwhile.
    }
  }
  for (const line of readFileSync('/proc/net/tcp', 'utf8').trim().split('\n').slice(1)) {
    const [, local, , state, , , , , , inode] = line.trim().split(/\s+/);
    const [address, port] = local.split(':');
    if (state === '0A' && address === '0100007F' && sockets.has(inode)) return parseInt(port, 16);
  }
  return null;
}

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// One session of a WebDriver server started here: `driver` is its program, which takes
// `--port=N` and listens on a free port of its system's choosing for `--port=0` (found
// where it listens, so no other server can take the port between a choice and the
// bind); `capabilities` go to the new session as they are.
export class WebDriverSession {
  static async start({ driver, capabilities, env = process.env, timeout = 60000 }) {
    const process_ = startGroup(driver, ['--port=0'], { env });
    try {
      const deadline = Date.now() + timeout;
      let port;
      while ((port = listeningPort(process_.pid)) === null) {
        if (process_.exitCode !== null) throw new Error(`${driver} ended (${process_.exitCode})`);
        if (Date.now() > deadline) throw new Error(`${driver} did not listen`);
        await pause(50);
      }
      const session = new WebDriverSession(`http://127.0.0.1:${port}`, process_);
      for (;;) {
        if (process_.exitCode !== null) throw new Error(`${driver} ended (${process_.exitCode})`);
        try {
          if ((await session.request('GET', '/status')).ready) break;
        } catch (error) {
          if (error instanceof WebDriverError) throw error;
        }
        if (Date.now() > deadline) throw new Error(`${driver} did not answer`);
        await pause(50);
      }
      const created = await session.request('POST', '/session', { capabilities: { alwaysMatch: capabilities } });
      session.id = created.sessionId;
      return session;
    } catch (error) {
      await process_.stop();
      throw error;
    }
  }

  constructor(base, driverProcess) {
    this.base = base;
    this.driver = driverProcess;
    this.id = null;
  }

  get pid() { return this.driver.pid; }

  async request(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const { value } = await response.json();
    if (!response.ok) throw new WebDriverError(`${method} ${path}`, value);
    return value;
  }

  // A command of this session: `path` under /session/{id}.
  command(method, path, body) {
    return this.request(method, `/session/${this.id}${path}`, body);
  }

  navigate(url) { return this.command('POST', '/url', { url }); }

  // Runs `fn` (a function, sent as its source) in the page with `args` (JSON values);
  // resolves to what it returns or, if that is a promise, to what the promise resolves to.
  execute(fn, args = []) {
    return this.command('POST', '/execute/sync', { script: `return (${fn}).apply(null, arguments);`, args });
  }

  // The id of the first element `selector` matches.
  async element(selector) {
    const found = await this.command('POST', '/element', { using: 'css selector', value: selector });
    return Object.values(found)[0];
  }

  async click(selector) { await this.command('POST', `/element/${await this.element(selector)}/click`, {}); }

  // One input source's actions, as the standard writes them; keys and buttons stay held
  // from one call to the next until released.
  perform(actions) { return this.command('POST', '/actions', { actions }); }

  releaseAll() { return this.command('DELETE', '/actions'); }

  // The page's visible part as a PNG.
  async screenshot() { return Buffer.from(await this.command('GET', '/screenshot'), 'base64'); }

  windowHandle() { return this.command('GET', '/window'); }

  newWindow(type) { return this.command('POST', '/window/new', { type }); }

  switchTo(handle) { return this.command('POST', '/window', { handle }); }

  closeWindow() { return this.command('DELETE', '/window'); }

  minimize() { return this.command('POST', '/window/minimize', {}); }

  // Restores a minimized window first, as the standard says.
  maximize() { return this.command('POST', '/window/maximize', {}); }

  async quit() {
    try {
      if (this.id) await this.command('DELETE', '');
    } finally {
      await this.driver.stop();
    }
  }
}
