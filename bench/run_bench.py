"""Runs every benchmark of the demo and prints one table.

    /usr/bin/python3 bench/run_bench.py BUILD_DIR

1. Frame composition (Google Benchmark, bench_compose): ComposeFrame against one
   frame-sized memcpy and against the same frame built with QPainter, all in one run with
   their repetitions interleaved.
2. The run loop in a real window under Xvfb while arrow keys are held: loop passes,
   frames presented, the program's and the X server's processor time per second, varlo
   (varlo_probe: the demo plus a pass counter) against bare_window's loop, which repaints
   an image every pass and processes events; the two alternate.
3. Start-up to the first painted frame, varlo against bare_window, alternating; peak
   memory after 10 s of walking with the tune playing.
4. Steps per second while Right is held for 5 s, for each pace, against the ideal: on the
   machine as it is, then with both processors kept busy by unrelated processes (three busy
   loops in the benchmark's own session, so in the program's scheduling group; stress-ng
   --cpu 3 in a session of its own), each against step_floor, the step rule alone in a bare
   busy loop under the same load: the most any loop gets from its processor share.
5. Key press to changed pixels (XTEST press, DAMAGE on the window), over many launches
   with a fresh X server each, first presses included; varlo against bare_window, whose
   view changes colour at the next pass after an arrow press.
6. Presenting a frame at display scale 1, 2 and 3 (bench/present_bench, under Xvfb): the
   program's and the X server's processor time per present, for the changed rectangle
   (what a step presents) and the whole view, against scale 1 in the same run; the
   program's instructions per present (callgrind) when valgrind is installed.

Ratios come from runs made side by side, so a busy machine slows both sides alike. Window
figures are taken when other sessions' processes use little processor time (waiting up
to 90 s for that), and the table says how much they used.
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import time

import design
import harness
import xmeasure
from Xlib import X


STEP_MS = xmeasure.STEP_MS
TOLERANCE = {"Walk": 0.03, "Run": 0.10, "Plod": 0.03}  # idle machine: below the ideal by at most
BUSY_GOAL = {"Walk": 0.95, "Plod": 0.95, "Run": 0.75}  # both processors busy: at least
MIB = 1024 * 1024
LOOP_PAIRS = 4
START_PAIRS = 8
LATENCY_LAUNCHES = 15  # per program, 4 presses each
LATENCY_GOAL_MS = 16
PRESENT_FRAMES = 3000
PRESENT_ROUNDS = 5
PRESENT_GOAL = 1.5  # scale 2 and 3 against scale 1
# Both processors busy: three busy loops in our own session (the program's scheduling
# group), and stress-ng's three workers in a session of their own.
LOADS = (("3 busy loops, same session", "loops", False), ("stress-ng --cpu 3, own session", "stress", True))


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


class Others:
    """Collects how much other sessions' processes used while window figures were taken."""

    def __init__(self):
        self.samples = []

    def quiet(self, own_pids=()):
        xmeasure.wait_for_quiet(own_pids)
        return xmeasure.MachineMeter(own_pids)

    def add(self, meter):
        self.samples.append(meter.stop()["others"])

    def summary(self):
        if not self.samples:
            return "none"
        return f"median {statistics.median(self.samples):.2f}, max {max(self.samples):.2f} cores"


# ---------------------------------------------------------------------------------------
# 2. The run loop while walking


def loop_figures(session, others, path, title):
    meter = others.quiet()
    figures = xmeasure.loop_figures(session, path, title)
    others.add(meter)
    return figures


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
    process = subprocess.Popen([path], cwd=session.workdir, env=session.env,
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
    program = xmeasure.Program(session, path, title)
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


def step_rates(session, others, path, busy_pids=()):
    """{pace: step_rate figures} for one program run."""
    program = xmeasure.Program(session, path, "Control Varlo")
    rates = {}
    try:
        program.click(harness.START_BUTTON)
        time.sleep(0.3)
        for pace in ("Walk", "Plod", "Run"):
            meter = xmeasure.MachineMeter(list(busy_pids) + [program.pid])
            rates[pace] = xmeasure.step_rate(program, pace)
            others.add(meter)
            # Every step right from the left edge moves one pixel until the right wall.
            after = program.probe()
            if after["x"] != min(rates[pace]["steps"], design.MAX_POSITION[0]):
                raise RuntimeError(f"{pace}: {rates[pace]['steps']:.0f} steps counted but the character is at "
                                   f"{after['x']}")
    finally:
        program.stop()
    return rates


def floor_rates(path, others, busy_pids=()):
    """{pace: ratio to the ideal} of step_floor, the step rule alone in a bare busy loop."""
    meter = xmeasure.MachineMeter(busy_pids)
    output = subprocess.run([path, "5"], check=True, capture_output=True, text=True).stdout
    others.add(meter)
    # "Walk: 455 steps in 5.000 s, 91.0/s, 1.000 of ideal; gaps by ms: ..."
    return {line.split(":")[0]: float(line.split(",")[2].split()[0]) for line in output.splitlines()}


def busy_step_rates(session, others, probe, floor, kind, own_session):
    """Steps at each pace with both processors busy, the demo and step_floor alternating
    over two rounds; medians."""
    demo, bare = {}, {}
    for round_ in range(2):
        for which in ("demo", "floor") if round_ == 0 else ("floor", "demo"):
            others.quiet().stop()
            with xmeasure.BusyLoad(kind, 3, own_session) as busy:
                pids = [process.pid for process in busy.processes]
                if which == "demo":
                    for pace, figures in step_rates(session, others, probe, pids).items():
                        demo.setdefault(pace, []).append(figures["ratio"])
                else:
                    for pace, ratio in floor_rates(floor, others, pids).items():
                        bare.setdefault(pace, []).append(ratio)
    return ({pace: statistics.median(values) for pace, values in demo.items()},
            {pace: statistics.median(values) for pace, values in bare.items()})


# ---------------------------------------------------------------------------------------
# 5. Key press to changed pixels


def press_latencies(others, probe, bare):
    """{name: [ms, ...]} over LATENCY_LAUNCHES launches of each program, a fresh X server
    (and sound server) each time, first presses included; and the first presses alone."""
    results = {"demo": [], "bare": []}
    for launch in range(LATENCY_LAUNCHES):
        order = [("demo", probe, "Control Varlo"), ("bare", bare, "Bare Loop")]
        for name, path, title in order if launch % 2 == 0 else reversed(order):
            session = xmeasure.Session()
            try:
                meter = others.quiet()
                results[name] += xmeasure.press_to_pixels(session, path, presses=4, title=title)
                others.add(meter)
            finally:
                session.close()
    return results


# ---------------------------------------------------------------------------------------
# 6. Presenting at scale 1, 2 and 3


def present_costs(session, others, path):
    """{(mode, scale): median figures} over PRESENT_ROUNDS alternating rounds. Processor
    times of a few tens of microseconds move with anything else running, so a run during
    which other sessions used more than a fifth of a core is made again (up to twice)."""
    runs = {}
    for round_ in range(PRESENT_ROUNDS):
        for mode in ("area", "whole"):
            for scale in (1, 2, 3) if round_ % 2 == 0 else (3, 2, 1):
                for _ in range(3):
                    meter = others.quiet()
                    figures = xmeasure.present_cost(session, path, scale, mode, PRESENT_FRAMES)
                    disturbance = meter.stop()["others"]
                    if disturbance < 0.2:
                        break
                others.samples.append(disturbance)
                if not figures["exact"]:
                    raise RuntimeError(f"present_bench: the window did not show the frame exactly at scale {scale}")
                runs.setdefault((mode, scale), []).append(figures)
    return {key: {name: statistics.median(f[name] for f in values) for name in ("cpu_us", "server_us", "wall_us")}
            for key, values in runs.items()}


def present_instructions(session, path):
    """{(mode, scale): instructions per present in the program} from callgrind, or {}."""
    if shutil.which("valgrind") is None:
        return {}
    counts = {}
    frames = 300
    for mode in ("area", "whole"):
        for scale in (1, 2, 3):
            env = dict(session.env, QT_SCALE_FACTOR=str(scale))
            out = os.path.join(session.workdir, "callgrind.out")
            result = subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                                     "--toggle-collect=*Present*", path, str(frames), mode],
                                    env=env, capture_output=True, text=True, timeout=900)
            collected = [int(line.split(":")[1]) for line in result.stderr.splitlines() if "Collected :" in line]
            if collected:
                counts[(mode, scale)] = max(collected) / frames
    return counts


# ---------------------------------------------------------------------------------------


def verdict(ok):
    return "met" if ok else "MISSED"


def summary_ms(values):
    return (f"{xmeasure.percentile(values, 0.5):.1f} / {xmeasure.percentile(values, 0.9):.1f} / "
            f"{xmeasure.percentile(values, 0.99):.1f}")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    varlo = os.path.join(build, "varlo")
    probe = os.path.join(build, "varlo_probe")
    bare = os.path.join(build, "bare_window")
    floor = os.path.join(build, "step_floor")
    present = os.path.join(build, "present_bench")
    with open("/proc/loadavg") as load:
        load_before = load.read().split()[0]
    others = Others()

    log("composition ...")
    c = compose_figures(build)

    session = xmeasure.Session()
    try:
        log("run loop ...")
        loop_pairs = alternating_pairs(LOOP_PAIRS, lambda path, title: loop_figures(session, others, path, title),
                                       probe, bare)

        log("start-up ...")
        start_pairs = alternating_pairs(START_PAIRS, lambda path, title: startup_seconds(session, path, title),
                                        varlo, bare)

        log("peak memory ...")
        peak_varlo = peak_after_walking(session, varlo, "Control Varlo")
        peak_bare = peak_after_walking(session, bare, "Bare Loop")

        log("step timing ...")
        others.quiet().stop()
        steps = step_rates(session, others, probe)
        busy = {}
        for label, kind, own_session in LOADS:
            log(f"step timing, {label} ...")
            busy[label] = busy_step_rates(session, others, probe, floor, kind, own_session)

        log("presents at scale 1, 2, 3 ...")
        presents = present_costs(session, others, present)
        instructions = present_instructions(session, present)
    finally:
        session.close()

    log("key press to pixels ...")
    latencies = press_latencies(others, probe, bare)
    with open("/proc/loadavg") as load:
        load_after = load.read().split()[0]

    compose_to_copy = c["ComposeFrame"] / c["FrameMemcpy"]
    compose_to_painter = c["ComposeFrame"] / c["QPainterFrame"]
    start_ratio = median_pairs(start_pairs)
    memory_extra = (peak_varlo - peak_bare) / MIB

    def loop_median(name, side):
        return statistics.median(pair[side][name] for pair in loop_pairs)

    presents_demo = loop_median("presents", 0)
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
         f"{loop_median('passes', 0):.0f} vs {loop_median('passes', 1):.0f}",
         f"{median_pairs([(a['passes'], b['passes']) for a, b in loop_pairs]):.1f}x", ""),
        ("  frames presented/s walking, varlo vs bare loop",
         f"{presents_demo:.0f} vs {loop_median('presents', 1):.0f}", "",
         f"<= 105/s (steps + frame changes): {verdict(presents_demo <= 105)}"),
        ("  program CPU walking, varlo vs bare loop",
         f"{loop_median('cpu', 0):.2f} vs {loop_median('cpu', 1):.2f} cores", "", ""),
        ("  X server CPU walking, varlo vs bare loop",
         f"{loop_median('server_cpu', 0):.3f} vs {loop_median('server_cpu', 1):.3f} cores",
         f"{median_pairs([(a['server_cpu'], b['server_cpu']) for a, b in loop_pairs]):.2f}x", ""),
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
    for label, (demo, bare_loop) in busy.items():
        for pace in ("Walk", "Plod", "Run"):
            rows.append((f"  {label}, {pace}: of ideal, varlo vs bare step loop",
                         f"{demo[pace]:.3f} vs {bare_loop[pace]:.3f}", "",
                         f">= {BUSY_GOAL[pace]}: {verdict(demo[pace] >= BUSY_GOAL[pace])}"))
    for name, label in (("demo", "varlo"), ("bare", "bare loop")):
        records = latencies[name]
        all_ms = [r["ms"] for r in records if "ms" in r]
        first_ms = [r["ms"] for r in records if "ms" in r and r["index"] == 0]
        lost = sum(1 for r in records if "lost" in r)
        ok = xmeasure.percentile(all_ms, 0.99) <= LATENCY_GOAL_MS and not lost
        goal = f"p99 <= {LATENCY_GOAL_MS} ms: {verdict(ok)}"
        rows.append((f"5 press to pixels p50/p90/p99, {label} ({len(all_ms)} presses, {lost} lost)",
                     f"{summary_ms(all_ms)} ms", "", goal if name == "demo" else ""))
        rows.append((f"  first press after start-up, {label} ({len(first_ms)})", f"{summary_ms(first_ms)} ms", "", ""))
    for mode, label in (("area", "changed area"), ("whole", "whole view, after a set-up")):
        base = presents[(mode, 1)]
        base_total = base["cpu_us"] + base["server_us"]
        for scale in (1, 2, 3):
            p = presents[(mode, scale)]
            total = p["cpu_us"] + p["server_us"]
            ratio = total / base_total
            count = instructions.get((mode, scale))
            goal = f"<= {PRESENT_GOAL}x: {verdict(ratio <= PRESENT_GOAL)}" if scale > 1 and mode == "area" else ""
            rows.append((f"6 present at scale {scale}, {label}: program + X CPU" + (" (instructions)" if count else ""),
                         f"{p['cpu_us']:.0f} + {p['server_us']:.0f} us" + (f" ({count / 1000:.0f}k)" if count else ""),
                         f"{ratio:.2f}x", goal))

    widths = [max(len(row[i]) for row in rows) for i in range(4)]
    header = ("figure", "measured", "ratio", "goal")
    widths = [max(w, len(h)) for w, h in zip(widths, header)]
    print(" | ".join(h.ljust(w) for h, w in zip(header, widths)))
    print("-|-".join("-" * w for w in widths))
    for row in rows:
        print(" | ".join(cell.ljust(w) for cell, w in zip(row, widths)))
    print(f"\nCPU times are medians of 15 interleaved repetitions; window figures are medians of "
          f"alternating runs (loop {LOOP_PAIRS} pairs, start-up {START_PAIRS} pairs, press to pixels "
          f"{LATENCY_LAUNCHES} launches each). Load average {load_before} before, {load_after} after; other "
          f"sessions used {others.summary()} while window figures were taken.")


if __name__ == "__main__":
    main()
