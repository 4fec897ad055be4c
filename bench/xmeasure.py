"""Measuring the real window under Xvfb: the pieces bench/run_bench.py builds its window
figures from, each also runnable on its own in a reduced form (see `main` at the bottom).

- Session: a private Xvfb and sound server; MeasuredWindow: one program started in it, with the
  pass probe's figures (bench/PassProbe.h) asked for with SIGUSR1.
- MachineMeter / wait_for_quiet: how busy other sessions keep the processors.
- BusyLoad: plain busy loops or stress-ng workers that keep the processors busy.
- press_to_pixels: key press (XTEST) to changed pixels of the view (DAMAGE), per press.
- step_rate: movement steps per second while Right is held, for one pace.
- presents_per_second: frames the loop presents while walking.
- present_cost: processor time of presenting the changed rectangle at a scale factor.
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
# Processor time


def process_cpu(pid):
    """Seconds on a processor of all live threads of a process, from schedstat
    (nanoseconds, unlike stat's 10 ms ticks)."""
    total = 0.0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as schedstat:
                total += int(schedstat.read().split()[0]) / 1e9
        except OSError:  # the thread ended meanwhile
            pass
    return total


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

    def __init__(self):
        self.server = harness.Xvfb()
        self.env = self.server.env
        self.pulse = None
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


class MeasuredWindow:
    """One program started in the session; `title` finds its window."""

    def __init__(self, session, path, title):
        self.session = session
        self.process = subprocess.Popen([path], cwd=session.workdir, env=session.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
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
                self.lines.append(line.split())
                self.arrived.notify_all()

    def click(self, point):
        self.session.xdotool("mousemove", "--window", str(self.window_id), str(point[0]), str(point[1]),
                             "click", "1")

    def probe(self):
        """The pass probe's figures, asked for with SIGUSR1 (answered at the next pass)."""
        with self.arrived:
            seen = len(self.lines)
            self.process.send_signal(signal.SIGUSR1)
            if not self.arrived.wait_for(lambda: any(f and f[0] == "presents" for f in self.lines[seen:]),
                                         timeout=10):
                raise RuntimeError("the program's loop did not answer")
            fields = next(f for f in reversed(self.lines) if f and f[0] == "presents")
        return {name: float(value) for name, value in zip(fields[0::2], fields[1::2])}

    def peak_memory(self):
        """The process's peak resident memory (VmHWM), bytes."""
        with open(f"/proc/{self.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
        raise RuntimeError("no VmHWM")

    def stop(self):
        self.process.kill()
        self.process.wait()


# ---------------------------------------------------------------------------------------
# Busy processors


class BusyLoad:
    """`count` busy processes of one of two kinds: 'loops' (each a shell busy loop, a
    process of its own) or 'stress' (stress-ng --cpu count). `own_session` starts them in
    a session of their own (with the kernel's autogroups, a scheduling group of their own,
    as a compile started in another terminal is); otherwise they share ours."""

    def __init__(self, kind, count, own_session=False):
        self.processes = []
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

    @property
    def pids(self):
        return [process.pid for process in self.processes]

    def stop(self):
        for process in self.processes:
            harness.stop_process(process)
        self.processes = []

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


# ---------------------------------------------------------------------------------------
# Press to pixels


class ViewWatch:
    """Notices each change of the view's pixels: a DAMAGE notification on the window, then
    a capture of the view to see whether its pixels really differ."""

    def __init__(self, display, window_id):
        self.display = display
        self.window = display.create_resource_object("window", window_id)
        self.rect = harness.VIEW_ORIGIN + harness.VIEW_SIZE
        display.damage_query_version()  # the server takes no other request of a client before it
        self.damage = self.window.damage_create(damage.DamageReportNonEmpty)
        self.notify_type = display.extension_event.DamageNotify
        self.display.sync()

    def capture(self):
        return self.window.get_image(*self.rect, X.ZPixmap, 0xFFFFFFFF).data

    def drain(self):
        """Drops the notifications received so far and asks for the next one."""
        self.display.sync()
        while self.display.pending_events():
            self.display.next_event()
        self.display.damage_subtract(self.damage)
        self.display.flush()

    def wait_change(self, baseline, timeout):
        """The monotonic time of the first damage after which the view differs from
        `baseline`, or None."""
        deadline = time.monotonic() + timeout
        while True:
            while self.display.pending_events():
                if self.display.next_event().type != self.notify_type:
                    continue
                arrived = time.monotonic()
                self.display.damage_subtract(self.damage)
                self.display.flush()
                if self.capture() != baseline:
                    return arrived
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            select.select([self.display.fileno()], [], [], remaining)

    def close(self):
        self.display.damage_destroy(self.damage)
        self.display.sync()


def press_to_pixels(session, path, presses, start_wait=0.15, rest=0.15):
    """Launches the program, clicks Start, and after `start_wait` seconds presses arrow keys
    `presses` times (Right and Left in turn, each held until the view changes, then `rest`
    seconds of rest). Returns, per press, the ms from sending the press (XTEST) to the
    damage after which the view differed, or None for a press that changed nothing
    within 2 s."""
    program = MeasuredWindow(session, path, "Control Varlo")
    display = xdisplay.Display(session.server.name)
    latencies = []
    try:
        window = display.create_resource_object("window", program.window_id)
        codes = {name: display.keysym_to_keycode(XK.string_to_keysym(name)) for name in ("Right", "Left")}
        watch = ViewWatch(display, program.window_id)
        window.warp_pointer(*harness.START_BUTTON)
        display.xtest_fake_input(X.ButtonPress, 1)
        display.xtest_fake_input(X.ButtonRelease, 1)
        display.sync()
        time.sleep(start_wait)
        for index in range(presses):
            code = codes["Right" if index % 2 == 0 else "Left"]
            baseline = watch.capture()
            watch.drain()
            display.xtest_fake_input(X.KeyPress, code)
            display.flush()
            sent = time.monotonic()
            arrived = watch.wait_change(baseline, timeout=2.0)
            display.xtest_fake_input(X.KeyRelease, code)
            display.sync()
            latencies.append(None if arrived is None else (arrived - sent) * 1000)
            time.sleep(rest)
        watch.close()
    finally:
        display.close()
        program.stop()
    return latencies


# ---------------------------------------------------------------------------------------
# Steps per second and presents while walking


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
    held = harness.hold(program.session.xdotool, "Right", hold)
    time.sleep(0.2)
    after = program.probe()
    steps = after["steps"] - before["steps"]
    rate = steps / held
    return {"steps": steps, "held": held, "rate": rate, "ratio": rate * STEP_MS[pace] / 1000, "x": after["x"]}


def presents_per_second(session, path, seconds=3.0):
    """Frames the loop presents per second while the character walks right and left."""
    program = MeasuredWindow(session, path, "Control Varlo")
    try:
        program.click(harness.START_BUTTON)
        time.sleep(0.4)
        walk = []
        for _ in range(int(seconds) + 2):
            walk += ["keydown", "Right", "sleep", "0.5", "keyup", "Right",
                     "keydown", "Left", "sleep", "0.5", "keyup", "Left"]
        keys = subprocess.Popen(["xdotool", *walk], env=session.env)
        try:
            time.sleep(0.2)
            first = program.probe()
            time.sleep(seconds)
            last = program.probe()
        finally:
            keys.kill()
            keys.wait()
        return (last["presents"] - first["presents"]) / ((last["t_ns"] - first["t_ns"]) / 1e9)
    finally:
        program.stop()


# ---------------------------------------------------------------------------------------
# Present cost at a scale factor


def present_cost(session, path, scale, frames=3000):
    """Runs bench/present_bench at QT_SCALE_FACTOR `scale`: median processor microseconds
    of one present of the changed rectangle in the program, the X server's processor
    microseconds per present, and whether the window showed the last frame exactly."""
    env = dict(session.env, QT_SCALE_FACTOR=str(scale))
    server0 = process_cpu(session.server_pid)
    result = subprocess.run([path, str(frames)], env=env, capture_output=True, text=True, timeout=120)
    server = process_cpu(session.server_pid) - server0
    fields = result.stdout.split()
    figures = {fields[i]: fields[i + 1] for i in range(0, len(fields) - 1, 2)}
    return {"cpu_us": float(figures["cpu_us"]), "server_us": server * 1e6 / (frames + 1),
            "exact": figures["exact"] == "yes"}


# ---------------------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", choices=["latency", "presents", "steps", "present"],
                        help="press to pixels, over fresh X servers; frames presented per second while "
                             "walking; steps/s per pace; present cost at scales 1-3 (present_bench)")
    parser.add_argument("program", help="varlo_probe, or present_bench for 'present'")
    parser.add_argument("--launches", type=int, default=3, help="latency: launches, each on a fresh X server")
    parser.add_argument("--presses", type=int, default=4, help="latency: presses per launch")
    parser.add_argument("--paces", default="Walk,Plod,Run", help="steps: the paces, in order")
    parser.add_argument("--hold", type=float, default=5.0, help="steps: seconds Right is held per pace")
    parser.add_argument("--load", default="none", help="steps: none, loops:N, stress:N, loops-own:N, stress-own:N")
    parser.add_argument("--frames", type=int, default=3000, help="present: frames per scale")
    args = parser.parse_args()
    path = os.path.abspath(args.program)

    if args.what == "latency":
        latencies = []
        for _ in range(args.launches):
            session = Session()
            try:
                latencies += press_to_pixels(session, path, args.presses)
            finally:
                session.close()
        measured = [ms for ms in latencies if ms is not None]
        print(f"press to pixels, ms: p50 {percentile(measured, 0.5):.1f} p90 {percentile(measured, 0.9):.1f} "
              f"p99 {percentile(measured, 0.99):.1f} max {max(measured):.1f} "
              f"({len(measured)} presses, {len(latencies) - len(measured)} lost)")
        return 0

    session = Session()
    try:
        if args.what == "presents":
            print(f"presents/s walking: {presents_per_second(session, path):.0f}")
        elif args.what == "present":
            for scale in (1, 2, 3):
                c = present_cost(session, path, scale, args.frames)
                print(f"scale {scale}: program {c['cpu_us']:.1f} + X {c['server_us']:.1f} us per present, "
                      f"exact {c['exact']}", flush=True)
        else:
            busy = None
            if args.load != "none":
                kind, count = args.load.split(":")
                busy = BusyLoad(kind.removesuffix("-own"), int(count), kind.endswith("-own"))
            program = MeasuredWindow(session, path, "Control Varlo")
            try:
                program.click(harness.START_BUTTON)
                time.sleep(0.3)
                for pace in args.paces.split(","):
                    s = step_rate(program, pace, args.hold)
                    print(f"{pace}: {s['steps']:.0f} steps in {s['held']:.3f} s, {s['rate']:.1f}/s, "
                          f"{s['ratio']:.3f} of ideal", flush=True)
            finally:
                program.stop()
                if busy:
                    busy.stop()
    finally:
        session.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
