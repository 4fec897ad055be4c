"""Runs every benchmark of the demo and prints one table.

    /usr/bin/python3 bench/run_bench.py BUILD_DIR

1. Frame composition (Google Benchmark, bench_compose): ComposeFrame against one
   frame-sized memcpy and against the same frame built with QPainter, all in one run with
   their repetitions interleaved.
2. The run loop in a real window under Xvfb: passes per second while arrow keys are held,
   varlo (varlo_probe: the demo plus a pass counter) against bare_window's loop, which
   only repaints a fixed image and processes events; the two alternate.
3. Start-up to the first painted frame, varlo against bare_window, alternating; peak
   memory after 10 s of walking with the tune playing.
4. Steps per second while Right is held for 5 s, for each pace, against the ideal.

Ratios come from runs made side by side, so a busy machine slows both sides alike.
"""

import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

import design
import harness
from Xlib import X, display as xdisplay

HERE = os.path.dirname(os.path.abspath(__file__))

OPTION = {pace: design.option_point(pace) for pace in design.PACES}
STEP_MS = design.STEP_MS
TOLERANCE = {"Walk": 0.03, "Run": 0.10, "Plod": 0.03}
MIB = 1024 * 1024
LOOP_PAIRS = 8
START_PAIRS = 8


def log(message):
    print(message, file=sys.stderr, flush=True)


# ---------------------------------------------------------------------------------------
# 1. Composition


def compose_figures(build):
    """Median CPU time per benchmark, in ns, from interleaved repetitions."""
    result = subprocess.run(
        [os.path.join(build, "bench_compose"), "--benchmark_format=json", "--benchmark_repetitions=15",
         "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.05"],
        check=True, capture_output=True, text=True)
    medians = {}
    for entry in json.loads(result.stdout)["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            scale = {"ns": 1, "us": 1e3, "ms": 1e6}[entry["time_unit"]]
            medians[entry["run_name"]] = entry["cpu_time"] * scale
    return medians


# ---------------------------------------------------------------------------------------
# The window session: one Xvfb and one sound server for every program started


class Session:
    def __init__(self):
        self.server = harness.Xvfb()
        # A private sound server with a null output, so the tune really plays.
        self.pulse = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n",
             "--load=module-null-sink sink_name=bench", "--load=module-native-protocol-unix"],
            env=self.server.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        socket = os.path.join(self.server.runtime, "pulse", "native")
        deadline = time.monotonic() + 10
        while not os.path.exists(socket) and time.monotonic() < deadline:
            time.sleep(0.02)
        if not os.path.exists(socket):
            log("warning: no sound server; the tune will not play")
        self.display = xdisplay.Display(self.server.name)
        self.workdir = tempfile.mkdtemp(prefix="varlo-bench-")

    def close(self):
        self.display.close()
        self.pulse.terminate()
        try:
            self.pulse.wait(5)
        except subprocess.TimeoutExpired:
            self.pulse.kill()
        self.server.stop()
        shutil.rmtree(self.workdir, ignore_errors=True)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.server.env, check=True, timeout=60,
                              capture_output=True, text=True).stdout


class Program:
    """One program started in the session; `title` finds its window."""

    def __init__(self, session, path, title):
        self.session = session
        self.process = subprocess.Popen([path], cwd=session.workdir, env=session.server.env,
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        found = session.xdotool("search", "--sync", "--onlyvisible", "--name", f"^{title}$")
        self.window_id = found.split()[0]
        self.lines = []
        self.arrived = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            with self.arrived:
                self.lines.append(line.split())
                self.arrived.notify_all()

    def click(self, point):
        self.session.xdotool("mousemove", "--window", self.window_id, str(point[0]), str(point[1]), "click", "1")

    def probe(self):
        """The pass counter's figures, asked for with SIGUSR1 (answered at the next pass)."""
        with self.arrived:
            seen = len(self.lines)
            self.process.send_signal(signal.SIGUSR1)
            if not self.arrived.wait_for(lambda: len(self.lines) > seen, timeout=10):
                raise RuntimeError("the program's loop did not answer")
            fields = self.lines[-1]
        return {fields[i]: float(fields[i + 1]) for i in range(0, len(fields), 2)}

    def peak_memory(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) * 1024
        raise RuntimeError("no VmHWM")

    def stop(self):
        self.process.kill()
        self.process.wait()


def alternating_pairs(rounds, measure, demo, bare):
    """(demo, bare) figures from `rounds` pairs of runs, taking turns at going first so
    that a drift in the machine's load weighs on both alike."""
    pairs = []
    for round_ in range(rounds):
        order = [("demo", demo, "Control Varlo"), ("bare", bare, "Bare Loop")]
        if round_ % 2:
            order.reverse()
        figures = {name: measure(path, title) for name, path, title in order}
        pairs.append((figures["demo"], figures["bare"]))
    return pairs


def median_pairs(pairs):
    return statistics.median(a / b for a, b in pairs)


# ---------------------------------------------------------------------------------------
# 2. Passes per second while walking


def passes_per_second(session, path, title):
    program = Program(session, path, title)
    try:
        program.click(harness.START_BUTTON)
        time.sleep(0.4)
        # Right then Left, so the character walks all the time and never stands at a wall.
        keys = subprocess.Popen(["xdotool", "keydown", "Right", "sleep", "1", "keyup", "Right",
                                 "keydown", "Left", "sleep", "1", "keyup", "Left"], env=session.server.env)
        time.sleep(0.2)
        first = program.probe()
        time.sleep(1.6)
        last = program.probe()
        keys.wait(30)
        return (last["passes"] - first["passes"]) / ((last["t_ns"] - first["t_ns"]) / 1e9)
    finally:
        program.stop()


# ---------------------------------------------------------------------------------------
# 3. Start-up and peak memory


def startup_seconds(session, path, title):
    """From just before the process is started to the first capture of its window that
    shows the finished first frame (what the window shows once it has settled)."""
    display = session.display
    root = display.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    display.sync()
    while display.pending_events():
        display.next_event()
    started = time.monotonic()
    process = subprocess.Popen([path], cwd=session.workdir, env=session.server.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = None
        deadline = started + 20
        while window is None:
            if time.monotonic() > deadline:
                raise RuntimeError("no window")
            event = display.next_event()
            if event.type == X.MapNotify and event.window.get_wm_name() == title:
                window = event.window
        captures = []
        width, height = harness.CLIENT_SIZE
        rows = (design.VIEW.centre[1], design.START_BUTTON[1])  # through the view, through the buttons
        until = time.monotonic() + 1.0
        while time.monotonic() < until:
            stamp = time.monotonic()
            try:
                strips = tuple(window.get_image(0, y, width, 1, X.ZPixmap, 0xFFFFFFFF).data for y in rows)
            except Exception:  # not viewable yet
                strips = None
            captures.append((stamp, strips))
            time.sleep(0.0005)
        settled = captures[-1][1]
        first = next(stamp for stamp, strips in captures if strips == settled)
        return first - started
    finally:
        root.change_attributes(event_mask=0)
        display.sync()
        process.kill()
        process.wait()


def peak_after_walking(session, path, title):
    program = Program(session, path, title)
    try:
        program.click(harness.START_BUTTON)
        time.sleep(0.2)
        walk = []
        for _ in range(5):
            walk += ["keydown", "Right", "sleep", "1", "keyup", "Right", "keydown", "Left", "sleep", "1", "keyup",
                     "Left"]
        session.xdotool(*walk)
        return program.peak_memory()
    finally:
        program.stop()


# ---------------------------------------------------------------------------------------
# 4. Steps per second at each pace


def step_rates(session, path):
    program = Program(session, path, "Control Varlo")
    rates = {}
    try:
        program.click(harness.START_BUTTON)
        time.sleep(0.3)
        for pace in ("Walk", "Plod", "Run"):
            # Back to the left edge at a run (crossing the field takes 0.25 s; a busy machine may need
            # more), then the pace to measure.
            program.click(OPTION["Run"])
            for _ in range(10):
                session.xdotool("keydown", "Left", "sleep", "0.4", "keyup", "Left")
                if program.probe()["x"] == 0:
                    break
            program.click(OPTION[pace])
            time.sleep(0.2)
            before = program.probe()
            if before["x"] != 0:
                raise RuntimeError(f"the character did not get back to the left edge ({before['x']})")
            began = time.monotonic()
            session.xdotool("keydown", "Right", "sleep", "5", "keyup", "Right")
            held = time.monotonic() - began
            time.sleep(0.2)
            after = program.probe()
            steps = after["steps"] - before["steps"]
            # Every step right from the left edge moves one pixel until the right wall.
            if after["x"] != min(steps, design.MAX_POSITION[0]):
                raise RuntimeError(f"{pace}: {steps:.0f} steps counted but the character is at {after['x']}")
            rates[pace] = {"steps": steps, "held": held, "held_in_program": after["held_ms"] / 1000,
                           "rate": steps / held}
    finally:
        program.stop()
    return rates


# ---------------------------------------------------------------------------------------


def verdict(ok):
    return "met" if ok else "MISSED"


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    varlo = os.path.join(build, "varlo")
    probe = os.path.join(build, "varlo_probe")
    bare = os.path.join(build, "bare_window")
    with open("/proc/loadavg") as load:
        load_before = load.read().split()[0]

    log("composition ...")
    c = compose_figures(build)

    session = Session()
    try:
        log("run loop ...")
        loop_pairs = alternating_pairs(LOOP_PAIRS, lambda path, title: passes_per_second(session, path, title),
                                       probe, bare)

        log("start-up ...")
        start_pairs = alternating_pairs(START_PAIRS, lambda path, title: startup_seconds(session, path, title),
                                        varlo, bare)

        log("peak memory ...")
        peak_varlo = peak_after_walking(session, varlo, "Control Varlo")
        peak_bare = peak_after_walking(session, bare, "Bare Loop")

        log("step timing ...")
        steps = step_rates(session, probe)
    finally:
        session.close()
    with open("/proc/loadavg") as load:
        load_after = load.read().split()[0]

    compose_to_copy = c["ComposeFrame"] / c["FrameMemcpy"]
    compose_to_painter = c["ComposeFrame"] / c["QPainterFrame"]
    loop_ratio = median_pairs(loop_pairs)
    start_ratio = median_pairs(start_pairs)
    memory_extra = (peak_varlo - peak_bare) / MIB

    rows = [
        ("1 ComposeFrame (158x147, 110 tiles + sprite + copy)", f"{c['ComposeFrame'] / 1000:.2f} us", "", ""),
        ("  frame-sized memcpy (floor)", f"{c['FrameMemcpy'] / 1000:.2f} us", f"{compose_to_copy:.2f}x",
         f"<= 2.5x: {verdict(compose_to_copy <= 2.5)}"),
        ("  same frame with QPainter raster ops", f"{c['QPainterFrame'] / 1000:.2f} us", f"{compose_to_painter:.2f}x",
         f"<= 0.5x: {verdict(compose_to_painter <= 0.5)}"),
        ("  BitBlt 32x32 SRCCOPY / SRCPAINT / SRCAND",
         f"{c['BitBltCell/SRCCOPY']:.0f} / {c['BitBltCell/SRCPAINT']:.0f} / {c['BitBltCell/SRCAND']:.0f} ns", "", ""),
        ("  BitBlt absurd rectangle: whole sheet / clipped away",
         f"{c['BitBltAbsurdRectangle']:.0f} / {c['BitBltClippedAway']:.1f} ns", "", ""),
        ("2 loop passes/s walking, varlo vs bare loop",
         f"{statistics.median(v for v, _ in loop_pairs):.0f} vs {statistics.median(b for _, b in loop_pairs):.0f}",
         f"{loop_ratio:.2f}x", f">= 0.9x: {verdict(loop_ratio >= 0.9)}"),
        ("3 start-up to first painted frame, varlo vs bare",
         f"{statistics.median(v for v, _ in start_pairs) * 1000:.0f} vs "
         f"{statistics.median(b for _, b in start_pairs) * 1000:.0f} ms", f"{start_ratio:.2f}x",
         f"<= 1.15x: {verdict(start_ratio <= 1.15)}"),
        ("  peak memory (VmHWM) after 10 s walking, varlo vs bare",
         f"{peak_varlo / MIB:.1f} vs {peak_bare / MIB:.1f} MiB", f"+{memory_extra:.1f} MiB",
         f"<= +15 MiB: {verdict(memory_extra <= 15)}"),
    ]
    for pace in ("Walk", "Plod", "Run"):
        s = steps[pace]
        ideal = 1000 / STEP_MS[pace]
        ratio = s["rate"] / ideal
        ok = ratio <= 1 and ratio >= 1 - TOLERANCE[pace]
        rows.append((f"4 steps/s holding Right 5 s, {pace} ({s['steps']:.0f} in {s['held']:.3f} s)",
                     f"{s['rate']:.1f} vs {ideal:.1f}", f"{ratio:.3f}x",
                     f"-{TOLERANCE[pace] * 100:.0f}%..0: {verdict(ok)}"))

    widths = [max(len(row[i]) for row in rows) for i in range(4)]
    header = ("figure", "measured", "ratio", "goal")
    widths = [max(w, len(h)) for w, h in zip(widths, header)]
    print(" | ".join(h.ljust(w) for h, w in zip(header, widths)))
    print("-|-".join("-" * w for w in widths))
    for row in rows:
        print(" | ".join(cell.ljust(w) for cell, w in zip(row, widths)))
    print(f"\nCPU times are medians of 15 interleaved repetitions; window figures are medians of "
          f"alternating runs (loop {LOOP_PAIRS} pairs, start-up {START_PAIRS} pairs). "
          f"Load average {load_before} before, {load_after} after.")


if __name__ == "__main__":
    main()
