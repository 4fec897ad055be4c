"""Runs every benchmark of the demo and prints one table; every figure has its goal.

    /usr/bin/python3 bench/run_bench.py BUILD_DIR WEB_SITE WEB_BENCH_SITE

1. Frame composition (Google Benchmark, bench_compose): ComposeFrame against one
   frame-sized memcpy and against the same frame built with QPainter, all in one run with
   their repetitions interleaved.
2. Frames presented per second while arrow keys are held, in a real window under Xvfb
   (varlo_probe: the demo plus a pass probe).
3. Start-up to the first painted frame, and peak memory after 10 s of walking with the tune
   playing, varlo against bare_window (the same controls, a loop that only repaints an
   image), alternating.
4. Steps per second while Right is held for 5 s, for each pace, against the ideal: on the
   machine as it is, then with both processors kept busy by unrelated processes (three busy
   loops in the benchmark's own session, so in the program's scheduling group; stress-ng
   --cpu 3 in a session of its own).
5. Key press to changed pixels (XTEST press, DAMAGE on the window), over many launches
   with a fresh X server each, first presses included.
6. Presenting the changed rectangle of a step at display scale 1, 2 and 3 (bench/present_bench,
   under Xvfb): the program's and the X server's processor time per present, against scale
   1 in the same run.
7. The browser edition (bench/web/web_bench.mjs): in Chromium, Firefox and WebKit, steps
   per second against a bare busy step loop in the same engine, the run loop's passes per
   second and press to pixels; in Chromium, navigation to the first painted view and the
   time the page takes while hidden; the site's size over the wire.

Ratios come from runs made side by side, so a busy machine slows both sides alike. Window
figures are taken when other sessions' processes use little processor time (waiting up
to 90 s for that), and the table says how much they used.
"""

import json
import os
import statistics
import subprocess
import sys
import time

import design
import harness
import xmeasure
from Xlib import X


STEP_MS = xmeasure.STEP_MS
COMPOSE_GOAL = 3  # ComposeFrame against one frame-sized memcpy: at most
PAINTER_GOAL = 0.5  # ComposeFrame against the same frame with QPainter: at most
PRESENTS_GOAL = 105  # frames presented per second while walking: steps + frame changes
LOOP_RUNS = 4
START_PAIRS = 8
START_GOAL = 1.15  # start-up against the bare window: at most
MEMORY_GOAL_MIB = 15  # peak memory beyond the bare window's: at most
TOLERANCE = {"Walk": 0.03, "Run": 0.10, "Plod": 0.03}  # idle machine: below the ideal by at most
BUSY_GOAL = {"Walk": 0.95, "Plod": 0.95, "Run": 0.75}  # both processors busy: at least
LATENCY_LAUNCHES = 15  # 4 presses each
LATENCY_GOAL_MS = 16  # 99th percentile: at most
PRESENT_FRAMES = 3000
PRESENT_ROUNDS = 5
PRESENT_GOAL = 1.5  # scale 2 and 3 against scale 1: at most
MIB = 1024 * 1024
# Both processors busy: three busy loops in our own session (the program's scheduling
# group), and stress-ng's three workers in a session of their own.
LOADS = (("3 busy loops, same session", "loops", False), ("stress-ng --cpu 3, own session", "stress", True))


def log(message):
    print(message, file=sys.stderr, flush=True)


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
# 3. Start-up and peak memory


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
    program = xmeasure.MeasuredWindow(session, path, title)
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
    program = xmeasure.MeasuredWindow(session, path, "Control Varlo")
    rates = {}
    try:
        program.click(harness.START_BUTTON)
        time.sleep(0.3)
        for pace in ("Walk", "Plod", "Run"):
            meter = xmeasure.MachineMeter(list(busy_pids) + [program.pid])
            rates[pace] = xmeasure.step_rate(program, pace)
            others.add(meter)
            # Every step right from the left edge moves one pixel until the right wall.
            if rates[pace]["x"] != min(rates[pace]["steps"], design.MAX_POSITION[0]):
                raise RuntimeError(f"{pace}: {rates[pace]['steps']:.0f} steps counted but the character is at "
                                   f"{rates[pace]['x']}")
    finally:
        program.stop()
    return rates


def busy_step_rates(session, others, probe, kind, own_session):
    """{pace: median ratio to the ideal} over two runs with both processors busy."""
    ratios = {}
    for _ in range(2):
        others.quiet().stop()
        with xmeasure.BusyLoad(kind, 3, own_session) as busy:
            for pace, figures in step_rates(session, others, probe, busy.pids).items():
                ratios.setdefault(pace, []).append(figures["ratio"])
    return {pace: statistics.median(values) for pace, values in ratios.items()}


# ---------------------------------------------------------------------------------------
# 5. Key press to changed pixels


def press_latencies(others, probe):
    """Per press, ms or None (lost), over LATENCY_LAUNCHES launches, a fresh X server (and
    sound server) each time."""
    latencies = []
    for _ in range(LATENCY_LAUNCHES):
        session = xmeasure.Session()
        try:
            meter = others.quiet()
            latencies += xmeasure.press_to_pixels(session, probe, presses=4)
            others.add(meter)
        finally:
            session.close()
    return latencies


# ---------------------------------------------------------------------------------------
# 6. Presenting at scale 1, 2 and 3


def present_costs(session, others, path):
    """{scale: median figures} over PRESENT_ROUNDS alternating rounds. Processor times of a
    few tens of microseconds move with anything else running, so a run during which other
    sessions used more than a fifth of a core is made again (up to twice)."""
    runs = {}
    for round_ in range(PRESENT_ROUNDS):
        for scale in (1, 2, 3) if round_ % 2 == 0 else (3, 2, 1):
            for _ in range(3):
                meter = others.quiet()
                figures = xmeasure.present_cost(session, path, scale, PRESENT_FRAMES)
                disturbance = meter.stop()["others"]
                if disturbance < 0.2:
                    break
            others.samples.append(disturbance)
            if not figures["exact"]:
                raise RuntimeError(f"present_bench: the window did not show the frame exactly at scale {scale}")
            runs.setdefault(scale, []).append(figures)
    return {scale: {name: statistics.median(f[name] for f in values) for name in ("cpu_us", "server_us")}
            for scale, values in runs.items()}


# ---------------------------------------------------------------------------------------


def web_figures(site, bench_site):
    """The browser edition's rows, each with its goal (bench/web/web_bench.mjs)."""
    script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "web", "web_bench.mjs")
    out = subprocess.run(["node", script, site, bench_site], check=True, capture_output=True, text=True,
                         timeout=900).stdout
    rows = []
    for line in out.splitlines():
        row = json.loads(line)
        rows.append(("7 " + row["figure"] if not row["figure"].startswith(" ") else row["figure"],
                     row["measured"], row["ratio"], row["goal"]))
    return rows


def verdict(ok):
    return "met" if ok else "MISSED"


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench")
    web_site, web_bench_site = (os.path.abspath(a) for a in sys.argv[2:4])
    varlo = os.path.join(build, "varlo")
    probe = os.path.join(build, "varlo_probe")
    bare = os.path.join(build, "bare_window")
    present = os.path.join(build, "present_bench")
    with open("/proc/loadavg") as load:
        load_before = load.read().split()[0]
    others = Others()

    log("composition ...")
    c = compose_figures(build)

    session = xmeasure.Session()
    try:
        log("presents while walking ...")
        presents = []
        for _ in range(LOOP_RUNS):
            meter = others.quiet()
            presents.append(xmeasure.presents_per_second(session, probe))
            others.add(meter)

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
            busy[label] = busy_step_rates(session, others, probe, kind, own_session)

        log("presents at scale 1, 2, 3 ...")
        scaled = present_costs(session, others, present)
    finally:
        session.close()

    log("key press to pixels ...")
    latencies = press_latencies(others, probe)
    log("browser ...")
    others.quiet().stop()
    web_rows = web_figures(web_site, web_bench_site)
    with open("/proc/loadavg") as load:
        load_after = load.read().split()[0]

    compose_to_copy = c["ComposeFrame"] / c["FrameMemcpy"]
    compose_to_painter = c["ComposeFrame"] / c["QPainterFrame"]
    presents_walking = statistics.median(presents)
    start_ratio = statistics.median(a / b for a, b in start_pairs)
    memory_extra = (peak_varlo - peak_bare) / MIB
    rows = [
        ("1 ComposeFrame (158x147, 110 tiles + sprite + copy) vs frame-sized memcpy",
         f"{c['ComposeFrame'] / 1000:.2f} vs {c['FrameMemcpy'] / 1000:.2f} us", f"{compose_to_copy:.2f}x",
         f"<= {COMPOSE_GOAL}x: {verdict(compose_to_copy <= COMPOSE_GOAL)}"),
        ("  ComposeFrame vs the same frame with QPainter raster ops",
         f"{c['ComposeFrame'] / 1000:.2f} vs {c['QPainterFrame'] / 1000:.2f} us", f"{compose_to_painter:.2f}x",
         f"<= {PAINTER_GOAL}x: {verdict(compose_to_painter <= PAINTER_GOAL)}"),
        ("2 frames presented/s walking", f"{presents_walking:.0f}", "",
         f"<= {PRESENTS_GOAL}/s (steps + frame changes): {verdict(presents_walking <= PRESENTS_GOAL)}"),
        ("3 start-up to first painted frame, varlo vs bare",
         f"{statistics.median(v for v, _ in start_pairs) * 1000:.0f} vs "
         f"{statistics.median(b for _, b in start_pairs) * 1000:.0f} ms", f"{start_ratio:.2f}x",
         f"<= {START_GOAL}x: {verdict(start_ratio <= START_GOAL)}"),
        ("  peak memory (VmHWM) after 10 s walking, varlo vs bare",
         f"{peak_varlo / MIB:.1f} vs {peak_bare / MIB:.1f} MiB", f"+{memory_extra:.1f} MiB",
         f"<= +{MEMORY_GOAL_MIB} MiB: {verdict(memory_extra <= MEMORY_GOAL_MIB)}"),
    ]
    for pace in ("Walk", "Plod", "Run"):
        s = steps[pace]
        ideal = 1000 / STEP_MS[pace]
        ratio = s["rate"] / ideal
        ok = ratio <= 1 and ratio >= 1 - TOLERANCE[pace]
        rows.append((f"4 steps/s holding Right 5 s, {pace} ({s['steps']:.0f} in {s['held']:.3f} s)",
                     f"{s['rate']:.1f} vs {ideal:.1f}", f"{ratio:.3f}x",
                     f"-{TOLERANCE[pace] * 100:.0f}%..0: {verdict(ok)}"))
    for label, ratios in busy.items():
        for pace in ("Walk", "Plod", "Run"):
            rows.append((f"  {label}, {pace}: of ideal", f"{ratios[pace]:.3f}", "",
                         f">= {BUSY_GOAL[pace]}: {verdict(ratios[pace] >= BUSY_GOAL[pace])}"))
    measured = [ms for ms in latencies if ms is not None]
    lost = len(latencies) - len(measured)
    p99 = xmeasure.percentile(measured, 0.99)
    rows.append((f"5 press to pixels p50/p90/p99 ({len(measured)} presses, first presses included, {lost} lost)",
                 f"{xmeasure.percentile(measured, 0.5):.1f} / {xmeasure.percentile(measured, 0.9):.1f} / "
                 f"{p99:.1f} ms", "", f"p99 <= {LATENCY_GOAL_MS} ms, none lost: "
                 f"{verdict(p99 <= LATENCY_GOAL_MS and not lost)}"))
    base = scaled[1]
    for scale in (2, 3):
        p = scaled[scale]
        ratio = (p["cpu_us"] + p["server_us"]) / (base["cpu_us"] + base["server_us"])
        rows.append((f"6 present of a step at scale {scale} vs 1: program + X CPU",
                     f"{p['cpu_us']:.0f} + {p['server_us']:.0f} vs {base['cpu_us']:.0f} + {base['server_us']:.0f} us",
                     f"{ratio:.2f}x", f"<= {PRESENT_GOAL}x: {verdict(ratio <= PRESENT_GOAL)}"))

    rows.extend(web_rows)

    widths = [max(len(row[i]) for row in rows) for i in range(4)]
    header = ("figure", "measured", "ratio", "goal")
    widths = [max(w, len(h)) for w, h in zip(widths, header)]
    print(" | ".join(h.ljust(w) for h, w in zip(header, widths)))
    print("-|-".join("-" * w for w in widths))
    for row in rows:
        print(" | ".join(cell.ljust(w) for cell, w in zip(row, widths)))
    print(f"\nCPU times are medians of 15 interleaved repetitions; window figures are medians of "
          f"{LOOP_RUNS} runs (presents), {START_PAIRS} alternating pairs (start-up), {PRESENT_ROUNDS} rounds "
          f"(presents at a scale) and {LATENCY_LAUNCHES} launches (press to pixels). Load average {load_before} "
          f"before, {load_after} after; other sessions used {others.summary()} while window figures were taken.")


if __name__ == "__main__":
    main()
