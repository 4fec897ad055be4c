"""Displays and sessions the program may meet: none at all, too few colours, 15- and
16-bit colour, a screen smaller than the window, no runtime folder; and the option
buttons' indicators drawn whole at 1x and 2x."""

import os
import subprocess
import time
import unittest

import design
import harness

# The option buttons in the client area.
PLOD = design.CONTROLS["optPlod"]
RUN = design.CONTROLS["optRun"]


def run_to_exit(env, cwd, timeout=10):
    """Runs the program until it ends by itself; returns (exit status, stderr text)."""
    result = subprocess.run([harness.VARLO], cwd=cwd, env=env, capture_output=True, timeout=timeout)
    return result.returncode, result.stderr.decode(errors="replace")


def session_env(**changes):
    """This environment without any window system, plus `changes`."""
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(changes)
    return env


class NoWindowSystem(harness.WindowTest):
    def test_without_a_reachable_display_one_line_and_exit_status_1(self):
        dead = f":{int(self.server.name[1:]) + 1}"  # no server there (numbers are picked apart)
        while os.path.exists(f"/tmp/.X11-unix/X{dead[1:]}"):
            dead = f":{int(dead[1:]) + 1}"
        cases = [
            ("no DISPLAY", session_env(XDG_RUNTIME_DIR=self.server.runtime), "DISPLAY"),
            ("a display with no server", session_env(DISPLAY=dead, XDG_RUNTIME_DIR=self.server.runtime), dead),
        ]
        for name, env, named in cases:
            with self.subTest(name):
                status, err = run_to_exit(env, self.workdir)
                self.assertEqual(status, 1, err)
                self.assertEqual(len(err.splitlines()), 1, err)
                self.assertIn(named, err)
                self.assertIn("X11 or Wayland", err)


class ColourDepth(unittest.TestCase):
    def test_an_8_bit_display_is_refused_before_any_window(self):
        server = harness.Xvfb("1024x768x8")
        self.addCleanup(server.stop)
        status, err = run_to_exit(server.env, server.runtime)
        self.assertEqual(status, 1, err)
        self.assertEqual(len(err.splitlines()), 1, err)
        self.assertIn("8-bit colour", err)

    def test_15_and_16_bit_displays_draw_the_first_frame_exactly_and_quietly(self):
        expected = harness.Scene().expected(0, 0, 0, 0)
        # What each display keeps of a colour: 5 bits of red, 5 or 6 of green, 5 of blue.
        for depth, kept in ((15, 0xF8F8F8), (16, 0xF8FCF8)):
            with self.subTest(depth=depth):
                server = harness.Xvfb(f"1024x768x{depth}")
                self.addCleanup(server.stop)
                varlo = harness.Varlo(server, server.runtime)
                self.addCleanup(varlo.kill)
                varlo.click(harness.START_BUTTON)
                wanted = [[p & kept for p in row] for row in expected]
                varlo.wait_until(lambda: varlo.view() == wanted, f"the first frame at {depth} bits")
                varlo.close()
                self.assertEqual(varlo.finish(), 0)


class Placement(harness.WindowTest):
    def test_on_a_screen_smaller_than_the_window_its_top_left_is_the_screens(self):
        small = harness.Xvfb("160x120x24")
        self.addCleanup(small.stop)
        varlo = harness.Varlo(small, self.workdir, wait_for_view=False)
        self.addCleanup(varlo.kill)
        self.assertEqual(varlo.position(), (0, 0))
        varlo.close()
        self.assertEqual(varlo.finish(), 0)


class RuntimeFolder(harness.WindowTest):
    def test_without_xdg_runtime_dir_nothing_is_printed(self):
        del self.server.env["XDG_RUNTIME_DIR"]
        # The toolkit then makes a runtime folder of its own under TMPDIR: keep it in ours.
        varlo = self.start(extra_env={"TMPDIR": self.workdir})
        varlo.click(harness.START_BUTTON)
        scene = harness.Scene()
        varlo.wait_until(lambda: scene.find_player(varlo.view()) is not None, "the first frame")
        time.sleep(0.5)  # a while of running in which nothing may be printed
        varlo.close()
        self.assertEqual(varlo.finish(), 0)  # and nothing on stderr


class OptionIndicators(harness.WindowTest):
    def test_run_indicator_is_drawn_like_plod_at_1x_and_2x(self):
        for scale in (1, 2):
            with self.subTest(scale=scale):
                server = harness.Xvfb()
                self.addCleanup(server.stop)
                varlo = harness.Varlo(server, self.workdir, {"QT_SCALE_FACTOR": str(scale)}, view_scale=scale)
                try:
                    varlo.wait_until(varlo.view_is_white, "the window to be painted")
                    # Only Walk is checked: Plod and Run show the same unchecked indicator, whole.
                    plod, run = (self.indicator(varlo, scale, option) for option in (PLOD, RUN))
                    self.assertTrue(plod, "an indicator is drawn")
                    self.assertEqual(run, plod)
                finally:
                    varlo.close()
                    self.assertEqual(varlo.finish(), 0)

    @staticmethod
    def indicator(varlo, scale, option):
        """The block of the option's pixels that the indicator covers: from its top to its
        bottom row, and from its left column to the first column of background after it.
        Only the option's own rectangle is read: whatever is cut off is missing."""
        left, top, width, height = (scale * v for v in (option.left, option.top, option.width, option.height))
        pixels = varlo.capture(left, top, width, height)
        background = pixels[0][-1]  # the option's far right is empty
        drawn = [any(row[x] != background for row in pixels) for x in range(width)]
        if True not in drawn:
            return []
        first = drawn.index(True)
        last = drawn.index(False, first) if False in drawn[first:] else width
        rows = [y for y, row in enumerate(pixels) if any(p != background for p in row[first:last])]
        return [row[first:last] for row in pixels[rows[0]:rows[-1] + 1]]


if __name__ == "__main__":
    unittest.main()
