"""A long run of the real program under Xvfb, driven by a random but seeded storm of key
presses and releases (arrows, Escape, letters, the Alt access keys) and clicks on Start,
Pause and the three paces, while the tune plays (to a private null sound sink when
pulseaudio is installed, to no device otherwise).

Throughout the run the process must stay alive; every screenshot of the view must show the
grass with the character drawn exactly, wholly inside the view; and once the first part of
the run is over (a minute, or a third of a shorter run) its resident memory must grow by
less than 2 MiB. At the end the window is closed and the program must exit cleanly with
nothing on stderr. The memory curve is printed.

Environment: VARLO_BIN, VARLO_ASSETS (as for the window tests), SOAK_SECONDS (default 600),
SOAK_SEED (default 1)."""

import os
import random
import shutil
import tempfile
import time
import unittest

import design
import harness
import pulse

SECONDS = float(os.environ.get("SOAK_SECONDS", "600"))
SEED = int(os.environ.get("SOAK_SEED", "1"))
WARM_UP = min(60.0, SECONDS / 3)  # seconds before the memory baseline is taken
MAX_GROWTH_KIB = 2 * 1024
SCREENSHOT_EVERY = 2.0  # seconds
MEMORY_EVERY = 5.0  # seconds

CLICK_TARGETS = {
    "Start": design.START_BUTTON,
    "Pause": design.PAUSE_BUTTON,
    **{pace: design.option_point(pace) for pace in design.PACES},
}
CLICK_WEIGHTS = {"Start": 3, "Pause": 2, "Plod": 1, "Walk": 1, "Run": 1}
ARROWS = ["Left", "Right", "Up", "Down"]
LETTERS = [chr(c) for c in range(ord("a"), ord("z") + 1)]
MAX_X, MAX_Y = design.MAX_POSITION


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS")


class Storm:
    """Random input for the window, as xdotool command chains. Keys being held are
    remembered so that each is released again, sooner or later."""

    def __init__(self, rng, window_id):
        self.rng = rng
        self.window = str(window_id)
        self.held = []

    def key(self):
        roll = self.rng.random()
        if roll < 0.5:
            return self.rng.choice(ARROWS)
        if roll < 0.6:
            return "Escape"
        return self.rng.choice(LETTERS)

    def click(self, name):
        x, y = CLICK_TARGETS[name]
        return ["mousemove", "--window", self.window, str(x), str(y), "click", "1"]

    def batch(self):
        """A few actions with short random pauses between them."""
        args = []
        for _ in range(self.rng.randint(4, 12)):
            roll = self.rng.random()
            if roll < 0.12:
                names = list(CLICK_WEIGHTS)
                args += self.click(self.rng.choices(names, [CLICK_WEIGHTS[n] for n in names])[0])
            elif roll < 0.5 and len(self.held) < 3:
                key = self.key()
                if key not in self.held:
                    self.held.append(key)
                    args += ["keydown", key]
            elif roll < 0.9 and self.held:
                args += ["keyup", self.held.pop(self.rng.randrange(len(self.held)))]
            else:
                args += ["key", self.rng.choice([self.key(), "alt+s", "alt+p"])]
            args += ["sleep", f"{self.rng.uniform(0.0, 0.08):.3f}"]
        return args

    def release_all(self):
        args = []
        for key in self.held:
            args += ["keyup", key]
        self.held = []
        return args


class Soak(harness.WindowTest):
    def test_storm_of_keys_and_clicks_for_a_long_run(self):
        environment = {}
        if shutil.which("pulseaudio") and shutil.which("pactl"):
            sound = pulse.PulseServer()
            self.addCleanup(sound.stop)
            environment = {"XDG_RUNTIME_DIR": sound.runtime, "HOME": sound.runtime}
        shutil.copy(os.path.join(harness.ASSETS, "tune.mid"), os.path.join(self.workdir, "tune.mid"))

        scene = harness.Scene()
        varlo = self.start(extra_env=environment)
        storm = Storm(random.Random(SEED), varlo.window_id)
        varlo.click(harness.START_BUTTON)
        varlo.wait_until(lambda: scene.find_player(varlo.view()) is not None, "the first frame")

        began = time.monotonic()
        memory = []  # (seconds into the run, KiB)
        self.seen = []  # (x, y) of the character in each screenshot
        next_screenshot = next_memory = 0.0
        while True:
            now = time.monotonic() - began
            if now >= SECONDS:
                break
            self.assertIsNone(varlo.process.poll(), f"the program ended after {now:.0f} s")
            if now >= next_memory:
                memory.append((now, resident_kib(varlo.process.pid)))
                next_memory += MEMORY_EVERY
            if now >= next_screenshot:
                self.check_view(scene, varlo.view(), now)
                next_screenshot = now + SCREENSHOT_EVERY
            varlo.xdotool(*storm.batch())

        release = storm.release_all()
        if release:
            varlo.xdotool(*release)
        self.check_view(scene, varlo.view(), time.monotonic() - began)
        memory.append((time.monotonic() - began, resident_kib(varlo.process.pid)))
        varlo.close()
        self.assertEqual(varlo.finish(), 0)

        xs, ys = [x for x, _ in self.seen], [y for _, y in self.seen]
        print(f"\nsoak: {SECONDS:.0f} s, seed {SEED}, {len(self.seen)} screenshots, character seen at "
              f"{len(set(self.seen))} places, x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}")
        print("memory (s, KiB VmRSS):")
        print("  " + "  ".join(f"{t:.0f}:{kib}" for t, kib in memory))
        after = [kib for t, kib in memory if t >= WARM_UP]
        self.assertTrue(after, "no memory sample after the warm-up")
        baseline = after[0]
        growth = max(after) - baseline
        print(f"  growth after {WARM_UP:.0f} s: {growth} KiB (from {baseline} KiB)")
        self.assertLess(growth, MAX_GROWTH_KIB, "resident memory grows")
        self.assertGreater(len(set(self.seen)), 1, "the storm never moved the character")

    def check_view(self, scene, view, when):
        found = scene.find_player(view)
        if found is None or not (0 <= found[0] <= MAX_X and 0 <= found[1] <= MAX_Y):
            path = os.path.join(tempfile.gettempdir(), f"varlo-soak-{int(when)}s.ppm")
            save_ppm(path, view)
            self.fail(f"at {when:.1f} s the view shows {found} (saved to {path}); expected the character "
                      f"drawn exactly with x in 0..{MAX_X} and y in 0..{MAX_Y}")
        self.seen.append(found[:2])


def save_ppm(path, rows):
    with open(path, "wb") as out:
        out.write(f"P6 {len(rows[0])} {len(rows)} 255\n".encode())
        out.write(bytes(c for row in rows for p in row for c in (p >> 16, (p >> 8) & 0xFF, p & 0xFF)))


if __name__ == "__main__":
    unittest.main()
