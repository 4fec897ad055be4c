"""Measuring the real window under Xvfb: the pieces bench/run_bench.py builds its window
figures from, usable on their own for experiments (see `main` at the bottom).

- Session: a private Xvfb and sound server; Program: one program started in it, with the
  pass probe's figures (bench/PassProbe.h) asked for with SIGUSR1.
- cpu_seconds / thread_cpu: CPU time of a process and of each of its threads.
- Keyboard: presses and releases through the XTEST extension, timed on our side.
- ViewWatch: tells when the pixels of the view change, from DAMAGE notifications on the
  window and a capture of the view after each one.
- BusyLoad: plain busy loops or stress-ng workers that keep the processors busy.
- press_to_pixels: key press to changed pixels, per press, first presses after start-up
  included, with the program's own timestamps along the way.
- step_rate: movement steps per second while Right is held, for one pace.
"""

import argparse
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

import design
import harness
import pulse
from Xlib import X, XK, display as xdisplay
from Xlib.ext import damage


CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
# Client-area points of the pace options (game/Design.h, through design.json).
OPTION = {pace: design.option_point(pace) for pace in design.PACES}
STEP_MS = design.STEP_MS


def log(message):
    print(message, file=sys.stderr, flush=True)


def percentile(values, fraction):
    """The value below which `fraction` of `values` lie (nearest rank)."""
    ordered = sorted(values)
    rank = max(0, min(len(ordered) - 1, int(round(fraction * len(ordered) + 0.5)) - 1))
    return ordered[rank]


# ---------------------------------------------------------------------------------------
# CPU time


def cpu_seconds(pid):
    """User plus system time of the whole process, exited threads included."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def faults(pid):
    """(minor, major) page faults of the whole process so far."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[7]), int(fields[9])


def thread_cpu(pid):
    """{thread id: (name, seconds on a processor)} for the live threads, from schedstat
    (nanoseconds, unlike stat's 10 ms ticks)."""
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as comm:
                name = comm.read().strip()
            with open(f"/proc/{pid}/task/{tid}/schedstat") as schedstat:
                threads[int(tid)] = (name, int(schedstat.read().split()[0]) / 1e9)
        except OSError:  # the thread ended meanwhile
            pass
    return threads


def context_switches(pid):
    """(voluntary, involuntary) switches of every live thread of the process, summed."""
    voluntary = involuntary = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as status:
                for line in status:
                    if line.startswith("voluntary_ctxt_switches"):
                        voluntary += int(line.split()[1])
                    elif line.startswith("nonvoluntary_ctxt_switches"):
                        involuntary += int(line.split()[1])
        except OSError:
            pass
    return voluntary, involuntary


class MachineMeter:
    """How busy the processors were meanwhile, in cores: in all, and by processes of other
    sessions than ours and than those of the `own_pids` processes (other people's work on
    a shared machine)."""

    def __init__(self, own_pids=()):
        self.own_pids = set(own_pids)
        self.started = time.monotonic()
        self.busy0 = self._busy()
        self.ours0 = self._ours()

    @staticmethod
    def _busy():
        with open("/proc/stat") as stat:
            fields = [int(v) for v in stat.readline().split()[1:]]
        return (sum(fields) - fields[3] - fields[4]) / CLOCK_TICKS  # all but idle and iowait

    def _ours(self):
        # Our session, and the sessions of the processes we started in sessions of their
        # own (with their children: stress-ng's workers).
        sessions = {os.getsid(0)}
        for pid in self.own_pids:
            try:
                sessions.add(os.getsid(pid))
            except OSError:
                pass
        total = 0.0
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            pid = int(entry)
            try:
                if os.getsid(pid) in sessions:
                    with open(f"/proc/{pid}/stat") as stat:
                        fields = stat.read().rsplit(")", 1)[1].split()
                    total += (int(fields[11]) + int(fields[12]) + int(fields[13]) + int(fields[14])) / CLOCK_TICKS
            except OSError:
                pass
        return total

    def stop(self):
        elapsed = time.monotonic() - self.started
        busy = (self._busy() - self.busy0) / elapsed
        ours = (self._ours() - self.ours0) / elapsed
        return {"busy": busy, "others": max(0.0, busy - ours)}


def wait_for_quiet(own_pids=(), limit=0.15, window=2.0, timeout=90.0):
    """Waits until other sessions have used under `limit` cores for `window` seconds (or
    `timeout` passed); returns their last use, in cores."""
    deadline = time.monotonic() + timeout
    while True:
        meter = MachineMeter(own_pids)
        time.sleep(window)
        others = meter.stop()["others"]
        if others < limit or time.monotonic() > deadline:
            return others


# ---------------------------------------------------------------------------------------
# The window session


class Session:
    """One Xvfb and one sound server for every program started."""

    def __init__(self, sound=True):
        self.server = harness.Xvfb()
        self.env = self.server.env
        self.pulse = None
        if sound:
            # A private sound server with a null output, so the tune really plays.
            try:
                self.pulse = pulse.PulseServer()
                self.env = dict(self.server.env, XDG_RUNTIME_DIR=self.pulse.runtime, HOME=self.pulse.runtime)
            except RuntimeError:
                log("warning: no sound server; the tune will not play")
        self.display = xdisplay.Display(self.server.name)
        self.workdir = tempfile.mkdtemp(prefix="varlo-bench-")

    @property
    def server_pid(self):
        return self.server.process.pid

    def close(self):
        self.display.close()
        if self.pulse:
            self.pulse.stop()
        self.server.stop()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, timeout=60,
                              capture_output=True, text=True).stdout


class Program:
    """One program started in the session; `title` finds its window. `env` adds to the
    session's environment; `new_session` starts it in a session of its own (and so, with
    the kernel's autogroups, a scheduling group of its own)."""

    def __init__(self, session, path, title, env=None, new_session=False):
        self.session = session
        environment = dict(session.env, **(env or {}))
        self.process = subprocess.Popen([path], cwd=session.workdir, env=environment,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                        start_new_session=new_session)
        self.started = time.monotonic()
        found = session.xdotool("search", "--sync", "--onlyvisible", "--name", f"^{title}$")
        self.window_id = int(found.split()[0])
        self.lines = []
        self.arrived = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    @property
    def pid(self):
        return self.process.pid

    def _read(self):
        for line in self.process.stdout:
            with self.arrived:
                self.lines.append((time.monotonic(), line.split()))
                self.arrived.notify_all()

    def click(self, point):
        self.session.xdotool("mousemove", "--window", str(self.window_id), str(point[0]), str(point[1]),
                             "click", "1")

    def probe(self):
        """The pass counter's figures, asked for with SIGUSR1 (answered at the next pass)."""
        with self.arrived:
            seen = len(self.lines)
            self.process.send_signal(signal.SIGUSR1)
            if not self.arrived.wait_for(
                    lambda: any(f and f[0] == "passes" for _, f in self.lines[seen:]), timeout=10):
                raise RuntimeError("the program's loop did not answer")
            fields = next(f for _, f in reversed(self.lines) if f and f[0] == "passes")
        figures = {}
        for name, value in zip(fields[0::2], fields[1::2]):
            figures[name] = [int(n) for n in value.split(",")] if name == "gaps" else float(value)
        return figures

    def peak_memory(self):
        """The process's peak resident memory (VmHWM), bytes."""
        with open(f"/proc/{self.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
        raise RuntimeError("no VmHWM")

    def trace(self, since=0):
        """The probe's trace lines (VARLO_PROBE_TRACE) from index `since` on."""
        with self.arrived:
            return [fields for _, fields in self.lines[since:]
                    if fields and fields[0] in ("key", "pass", "paint", "xevent")]

    def stop(self):
        self.process.kill()
        self.process.wait()


# ---------------------------------------------------------------------------------------
# Keyboard and view


class Keyboard:
    """Key presses through XTEST on a connection of our own."""

    def __init__(self, display):
        self.display = display
        self.codes = {}

    def code(self, name):
        if name not in self.codes:
            self.codes[name] = self.display.keysym_to_keycode(XK.string_to_keysym(name))
        return self.codes[name]

    def press(self, name):
        self.display.xtest_fake_input(X.KeyPress, self.code(name))
        self.display.flush()
        return time.monotonic()

    def release(self, name):
        self.display.xtest_fake_input(X.KeyRelease, self.code(name))
        self.display.flush()
        return time.monotonic()

    def click(self, window, point):
        """Moves the pointer to a client-area point of `window` and clicks button 1."""
        window.warp_pointer(point[0], point[1])
        self.display.xtest_fake_input(X.ButtonPress, 1)
        self.display.xtest_fake_input(X.ButtonRelease, 1)
        self.display.sync()


class ViewWatch:
    """Notices each change of the view's pixels: a DAMAGE notification on the window, then
    a capture of the view to see whether its pixels really differ."""

    def __init__(self, display, window_id, scale=1):
        self.display = display
        self.window = display.create_resource_object("window", window_id)
        self.rect = tuple(scale * c for c in harness.VIEW_ORIGIN + harness.VIEW_SIZE)
        display.damage_query_version()  # the server takes no other request of a client before it
        self.damage = self.window.damage_create(damage.DamageReportNonEmpty)
        self.notify_type = display.extension_event.DamageNotify
        self.key_times = []  # server times of the key presses seen on the window
        self.display.sync()

    def capture(self):
        return self.window.get_image(*self.rect, X.ZPixmap, 0xFFFFFFFF).data

    def rearm(self):
        self.display.damage_subtract(self.damage)
        self.display.flush()

    def drain(self):
        """Drops the notifications received so far and asks for the next one."""
        self.display.sync()
        while self.display.pending_events():
            self.display.next_event()
        self.key_times = []
        self.rearm()

    def wait_change(self, baseline, timeout):
        """(monotonic time the damage arrived, server time of the damage, new pixels) for
        the first damage after which the view differs from `baseline`, or None."""
        deadline = time.monotonic() + timeout
        while True:
            while self.display.pending_events():
                event = self.display.next_event()
                if event.type == X.KeyPress:
                    self.key_times.append(event.time)
                if event.type != self.notify_type:
                    continue
                arrived = time.monotonic()
                self.rearm()
                pixels = self.capture()
                if pixels != baseline:
                    return arrived, event.timestamp, pixels
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            select.select([self.display.fileno()], [], [], remaining)

    def close(self):
        self.display.damage_destroy(self.damage)
        self.display.sync()


# ---------------------------------------------------------------------------------------
# Busy processors


class BusyLoad:
    """`count` busy processes of one of two kinds: 'loops' (each a shell busy loop, a
    process of its own) or 'stress' (stress-ng --cpu count). `own_session` starts them in
    a session of their own (with the kernel's autogroups, a scheduling group of their own,
    as a compile started in another terminal is); otherwise they share ours."""

    def __init__(self, kind, count, own_session=False):
        self.processes = []
        if count == 0:
            return
        if kind == "loops":
            for _ in range(count):
                self.processes.append(subprocess.Popen(["/bin/sh", "-c", "while :; do :; done"],
                                                       start_new_session=own_session))
        elif kind == "stress":
            self.processes.append(subprocess.Popen(["stress-ng", "--cpu", str(count), "--quiet"],
                                                   start_new_session=own_session,
                                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        else:
            raise ValueError(kind)
        time.sleep(0.3)

    def stop(self):
        for process in self.processes:
            if process.poll() is None:
                os.kill(process.pid, signal.SIGTERM)
        for process in self.processes:
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        self.processes = []

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


# ---------------------------------------------------------------------------------------
# Press to pixels


def press_to_pixels(session, path, presses=6, start_wait=0.15, rest=0.15, env=None, scale=1,
                    title="Control Varlo"):
    """Launches the program, clicks Start, and after `start_wait` seconds presses arrow keys
    `presses` times (Right and Left in turn, each held until the view changes, then `rest`
    seconds of rest). Returns one record per press: latency in ms measured on our side
    (press sent to damage received), the same in server time, and the program's own
    timestamps (delivery, the pass that changed the frame, the paint) relative to the press."""
    environment = dict(env or {}, VARLO_PROBE_TRACE="1")
    program = Program(session, path, title, env=environment)
    display = xdisplay.Display(session.server.name)
    records = []
    try:
        window = display.create_resource_object("window", program.window_id)
        keyboard = Keyboard(display)
        # Key presses of our own on the window give the server's time of each press.
        window.change_attributes(event_mask=X.KeyPressMask)
        watch = ViewWatch(display, program.window_id, scale)
        keyboard.click(window, tuple(scale * c for c in harness.START_BUTTON))
        time.sleep(start_wait)
        for index in range(presses):
            key = "Right" if index % 2 == 0 else "Left"
            baseline = watch.capture()
            watch.drain()
            traced = len(program.lines)
            faults_before = faults(program.pid)
            cpu_before = cpu_seconds(program.pid)
            sent = keyboard.press(key)
            change = watch.wait_change(baseline, timeout=2.0)
            faults_after = faults(program.pid)
            cpu_after = cpu_seconds(program.pid)
            keyboard.release(key)
            display.sync()
            while display.pending_events():
                event = display.next_event()
                if event.type == X.KeyPress:
                    watch.key_times.append(event.time)
            server_press = watch.key_times[0] if watch.key_times else None
            record = {"index": index, "launch_age": sent - program.started,
                      "minflt": faults_after[0] - faults_before[0], "majflt": faults_after[1] - faults_before[1],
                      "cpu_ms": (cpu_after - cpu_before) * 1000}
            if change is None:
                record["lost"] = True
            else:
                arrived, server_damage, _ = change
                record["ms"] = (arrived - sent) * 1000
                if server_press is not None:
                    record["server_ms"] = (server_damage - server_press) & 0xFFFFFFFF
                    record["xtest_ms"] = ((server_press - int(sent * 1000)) & 0xFFFFFFFF)
            time.sleep(rest)
            sent_ns = int(sent * 1e9)
            for fields in program.trace(traced):
                stamp = int(fields[-1])
                name = fields[0] if fields[0] != "xevent" else f"xevent_{fields[1]}_{fields[2]}"
                record.setdefault(name + "_ms", (stamp - sent_ns) / 1e6)
            records.append(record)
        watch.close()
    finally:
        display.close()
        program.stop()
    return records


# ---------------------------------------------------------------------------------------
# Steps per second


def back_to_left_edge(program):
    program.click(OPTION["Run"])
    for _ in range(20):
        program.session.xdotool("keydown", "Left", "sleep", "0.4", "keyup", "Left")
        if program.probe()["x"] == 0:
            return
    raise RuntimeError("the character did not get back to the left edge")


def step_rate(program, pace, hold=5.0):
    """Steps per second while Right is held `hold` seconds from the left edge, and the
    ratio to the pace's ideal. The program must be running its loop."""
    back_to_left_edge(program)
    program.click(OPTION[pace])
    time.sleep(0.2)
    before = program.probe()
    began = time.monotonic()
    program.session.xdotool("keydown", "Right", "sleep", str(hold), "keyup", "Right")
    held = time.monotonic() - began
    time.sleep(0.2)
    after = program.probe()
    steps = after["steps"] - before["steps"]
    rate = steps / held
    figures = {"pace": pace, "steps": steps, "held": held, "rate": rate, "ratio": rate * STEP_MS[pace] / 1000,
               "held_in_program": after["held_ms"] / 1000}
    if "gaps" in after:
        # Stretches of 1 ms or more between passes while the key was held: count, and the
        # share of the hold they took (each counted at the middle of its bucket).
        gaps = [a - b for a, b in zip(after["gaps"], before["gaps"])]
        figures["gaps"] = gaps
        figures["gap_share"] = sum(n * (k + 1.5) for k, n in enumerate(gaps)) / 1000 / held
    return figures


# ---------------------------------------------------------------------------------------
# Loop figures: CPU of the program and the X server, passes and presents


def loop_figures(session, path, title, seconds=3.0, walking=True, scale=1):
    """While the loop runs (walking right and left, or standing): passes and presents per
    second, CPU per second of the program and of the X server, and the program's threads.
    `scale` is the display's scale factor (QT_SCALE_FACTOR)."""
    program = Program(session, path, title, env={"QT_SCALE_FACTOR": str(scale)} if scale != 1 else None)
    try:
        program.click(tuple(scale * c for c in harness.START_BUTTON))
        time.sleep(0.4)
        keys = None
        if walking:
            walk = []
            for _ in range(int(seconds) + 2):
                walk += ["keydown", "Right", "sleep", "0.5", "keyup", "Right",
                         "keydown", "Left", "sleep", "0.5", "keyup", "Left"]
            keys = subprocess.Popen(["xdotool", *walk], env=session.env)
            time.sleep(0.2)
        first = program.probe()
        cpu0, server0, threads0 = cpu_seconds(program.pid), cpu_seconds(session.server_pid), thread_cpu(program.pid)
        switches0 = context_switches(program.pid)
        time.sleep(seconds)
        last = program.probe()
        cpu1, server1, threads1 = cpu_seconds(program.pid), cpu_seconds(session.server_pid), thread_cpu(program.pid)
        switches1 = context_switches(program.pid)
        if keys:
            keys.kill()
            keys.wait()
        elapsed = (last["t_ns"] - first["t_ns"]) / 1e9
        threads = {}
        for tid, (name, seconds_used) in threads1.items():
            used = seconds_used - threads0.get(tid, (name, 0.0))[1]
            threads[name] = threads.get(name, 0.0) + used / elapsed
        return {
            "passes": (last["passes"] - first["passes"]) / elapsed,
            "presents": (last.get("presents", last["passes"]) - first.get("presents", first["passes"])) / elapsed,
            "cpu": (cpu1 - cpu0) / elapsed,
            "server_cpu": (server1 - server0) / elapsed,
            "threads": threads,
            "voluntary_switches": (switches1[0] - switches0[0]) / elapsed,
            "involuntary_switches": (switches1[1] - switches0[1]) / elapsed,
        }
    finally:
        program.stop()


# ---------------------------------------------------------------------------------------
# Present cost at a scale factor


def process_cpu(pid):
    """Processor seconds of all live threads of a process (from nanosecond schedstat)."""
    return sum(seconds for _, seconds in thread_cpu(pid).values())


def present_cost(session, path, scale, mode, frames=3000):
    """Runs bench/present_bench at QT_SCALE_FACTOR `scale`, presenting the whole view or
    only the changed rectangle (`mode`): median wall and processor microseconds of one
    present in the program, the X server's processor microseconds per present, and
    whether the window showed the last frame exactly."""
    env = dict(session.env, QT_SCALE_FACTOR=str(scale))
    server0 = process_cpu(session.server_pid)
    result = subprocess.run([path, str(frames), mode], env=env, capture_output=True, text=True, timeout=120)
    server = process_cpu(session.server_pid) - server0
    fields = result.stdout.split()
    figures = {fields[i]: fields[i + 1] for i in range(0, len(fields) - 1, 2)}
    return {"wall_us": float(figures[f"{mode}_us"]), "cpu_us": float(figures[f"{mode}_cpu_us"]),
            "exact": figures["exact"] == "yes", "server_us": server * 1e6 / (frames + 1)}


# ---------------------------------------------------------------------------------------


def summary(values):
    if not values:
        return "none"
    return (f"n={len(values)} p50={percentile(values, 0.5):.1f} p90={percentile(values, 0.9):.1f} "
            f"p99={percentile(values, 0.99):.1f} max={max(values):.1f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", choices=["latency", "loop", "steps", "present"],
                        help="press to pixels; loop passes, presents and CPU while walking; steps/s per pace "
                             "(step_floor is run as the bare step loop); present cost at scales 1-3 (present_bench)")
    parser.add_argument("programs", nargs="+", help="executables to measure, alternating")
    parser.add_argument("--launches", type=int, default=10)
    parser.add_argument("--presses", type=int, default=6)
    parser.add_argument("--start-wait", type=float, default=0.15)
    parser.add_argument("--load", default="none", help="none, loops:N, stress:N, loops-own:N, stress-own:N")
    parser.add_argument("--new-session", action="store_true", help="start the program in a session of its own")
    parser.add_argument("--paces", default="Walk,Plod,Run")
    parser.add_argument("--hold", type=float, default=5.0)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--scale", type=int, default=1, help="the display's scale factor (QT_SCALE_FACTOR)")
    parser.add_argument("--no-sound", action="store_true")
    parser.add_argument("--fresh", action="store_true", help="latency: a fresh X server for every launch")
    parser.add_argument("--quiet", action="store_true", help="wait for other sessions to be quiet before each run")
    parser.add_argument("--env", action="append", default=[], help="NAME=VALUE for the program")
    args = parser.parse_args()
    args.programs = [os.path.abspath(path) for path in args.programs]
    env = dict(item.split("=", 1) for item in args.env)

    kind, count = "loops", 0
    own = False
    if args.load != "none":
        kind, number = args.load.split(":")
        own = kind.endswith("-own")
        kind = kind.removesuffix("-own")
        count = int(number)
    with open("/proc/loadavg") as load:
        log(f"load average before: {load.read().strip()}")
    session = Session(sound=not args.no_sound)
    busy = BusyLoad(kind, count, own)
    try:
        own_pids = [process.pid for process in busy.processes]
        if args.what == "latency":
            results = {path: [] for path in args.programs}
            for launch in range(args.launches):
                for path in args.programs if launch % 2 == 0 else reversed(args.programs):
                    if args.quiet:
                        wait_for_quiet(own_pids)
                    title = "Bare Loop" if "bare_window" in path else "Control Varlo"
                    launch_session = Session(sound=not args.no_sound) if args.fresh else session
                    try:
                        records = press_to_pixels(launch_session, path, args.presses, args.start_wait, env=env,
                                                  title=title)
                    finally:
                        if args.fresh:
                            launch_session.close()
                    results[path] += records
                    log(f"{os.path.basename(path)} launch {launch}: " + " ".join(
                        f"{r.get('ms', float('nan')):.1f}" for r in records))
            for path, records in results.items():
                print(f"{path}")
                latencies = [r["ms"] for r in records if "ms" in r]
                print(f"  press to pixels, ms, all presses: {summary(latencies)}")
                print(f"  first presses: {summary([r['ms'] for r in records if 'ms' in r and r['index'] == 0])}")
                print(f"  later presses: {summary([r['ms'] for r in records if 'ms' in r and r['index'] > 0])}")
                print(f"  lost: {sum(1 for r in records if 'lost' in r)}")
                slow = [r for r in records if r.get("ms", 0) > 16]
                for r in slow:
                    print("  slow: " + " ".join(f"{k}={v:.1f}" if isinstance(v, float) else f"{k}={v}"
                                                for k, v in r.items()))
        elif args.what == "loop":
            for round_ in range(args.rounds):
                for path in args.programs if round_ % 2 == 0 else reversed(args.programs):
                    title = "Bare Loop" if "bare_window" in path else "Control Varlo"
                    if args.quiet:
                        wait_for_quiet(own_pids)
                    figures = loop_figures(session, path, title, scale=args.scale)
                    threads = ", ".join(f"{name} {share:.3f}" for name, share in sorted(figures["threads"].items())
                                        if share > 0.001)
                    print(f"{os.path.basename(path)}: passes/s {figures['passes']:.0f} presents/s "
                          f"{figures['presents']:.0f} cpu {figures['cpu']:.3f} X cpu {figures['server_cpu']:.3f} "
                          f"switches/s vol {figures['voluntary_switches']:.0f} invol "
                          f"{figures['involuntary_switches']:.0f} [{threads}]", flush=True)
        elif args.what == "present":
            for round_ in range(args.rounds):
                for path in args.programs if round_ % 2 == 0 else reversed(args.programs):
                    for mode in ("area", "whole"):
                        for scale in (1, 2, 3):
                            if args.quiet:
                                wait_for_quiet(own_pids)
                            c = present_cost(session, path, scale, mode)
                            print(f"{os.path.basename(path)} {mode} scale {scale}: program {c['cpu_us']:.1f} + X "
                                  f"{c['server_us']:.1f} us per present, wall {c['wall_us']:.1f} us, exact "
                                  f"{c['exact']}", flush=True)
        elif args.what == "steps":
            for round_ in range(args.rounds):
                for path in args.programs if round_ % 2 == 0 else reversed(args.programs):
                    if args.quiet:
                        wait_for_quiet(own_pids)
                    if os.path.basename(path) == "step_floor":
                        print(subprocess.run([path, str(args.hold)], capture_output=True, text=True).stdout,
                              end="", flush=True)
                        continue
                    program = Program(session, path, "Control Varlo", env=env, new_session=args.new_session)
                    try:
                        program.click(harness.START_BUTTON)
                        time.sleep(0.3)
                        for pace in args.paces.split(","):
                            s = step_rate(program, pace, args.hold)
                            print(f"{os.path.basename(path)} {pace}: {s['steps']:.0f} steps in {s['held']:.3f} s, "
                                  f"{s['rate']:.1f}/s, {s['ratio']:.3f} of ideal", flush=True)
                    finally:
                        program.stop()
    finally:
        busy.stop()
        session.close()
    with open("/proc/loadavg") as load:
        log(f"load average after: {load.read().strip()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
