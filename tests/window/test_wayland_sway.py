"""The real program on Wayland, in a headless sway session: opening, Start by click and by
Alt+S, walking with a held key, Escape, Pause, the compositor's window states, closing, and
crisp pixel blocks on scaled outputs. Input comes from a virtual keyboard and pointer."""

import os
import time
import unittest

import design
import harness
import wayland

STANDING_FIRST_FRAME = (0, 0, 0, 0)  # x, y, walk frame, facing (up) right after Start
FACING_RIGHT, FACING_DOWN = 1, 2
IN_CLIENT_AREA, SOMEWHERE = "in the client area", "somewhere on the output"


class SwayWindowTest(wayland.SwayTest):
    def setUp(self):
        super().setUp()
        self.scene = harness.Scene()

    def player(self, varlo):
        """(x, y, frame, facing) of the character the view shows exactly, or None."""
        view = harness.blocks(varlo.view(), self.SCALE)
        return None if view is None else self.scene.find_player(view)

    def start_by_click(self, varlo):
        varlo.click(wayland.START_BUTTON)
        varlo.park_pointer()  # grim draws the pointer
        varlo.wait_until(lambda: self.player(varlo) == STANDING_FIRST_FRAME, "the first frame")

    def assert_walks_right(self, varlo, seconds=1.0):
        before = self.player(varlo)
        held_ms = self.sway.input.hold("Right", seconds) * 1000
        time.sleep(0.2)  # a few passes after the release: the character stands
        found = self.player(varlo)
        self.assertIsNotNone(found, "the view shows the character on the grass, exactly")
        x, y, frame, facing = found
        self.assertEqual((y, frame, facing), (before[1], 0, FACING_RIGHT), "standing, facing right, same row")
        self.assertGreaterEqual(x - before[0], int(seconds * 40))
        self.assertLessEqual(x - before[0], int(held_ms // design.STEP_MS["Walk"]) + 1, f"held {held_ms:.0f} ms")

    def assert_frozen(self, varlo, key="Right"):
        before = varlo.view()
        self.sway.input.hold(key, 0.5)
        time.sleep(0.1)
        self.assertEqual(varlo.view(), before, "no frame is drawn while the loop is stopped")

    def close_cleanly(self, varlo):
        varlo.close()
        self.assertEqual(varlo.finish(), 0)  # finish() also fails on anything printed on stderr


class SwayWindow(SwayWindowTest):
    def test_opens_starts_by_click_walks_and_escape_stops(self):
        varlo = self.start()
        node = varlo.node()
        expected = ("Control Varlo", os.environ["VARLO_APP_ID"], "floating_con")
        self.assertEqual((node["name"], node["app_id"], node["type"]), expected, "a fixed-size window floats")
        self.assertEqual(varlo.client_rect()[2:], wayland.CLIENT_SIZE)
        self.start_by_click(varlo)
        self.assert_walks_right(varlo)
        self.sway.input.tap("Escape")
        time.sleep(0.2)
        self.assert_frozen(varlo)
        self.close_cleanly(varlo)

    def test_alt_s_starts_pause_stops_and_start_resumes(self):
        varlo = self.start()
        self.sway.input.tap("Alt_L", "s")
        varlo.wait_until(lambda: self.player(varlo) == STANDING_FIRST_FRAME, "the first frame after Alt+S")
        self.sway.input.hold("Down", 0.5)
        time.sleep(0.2)
        x, y, _, facing = self.player(varlo)
        self.assertEqual((x, facing), (0, FACING_DOWN))
        self.assertGreater(y, 15)

        varlo.click(wayland.PAUSE_BUTTON)
        varlo.park_pointer()
        time.sleep(0.2)
        self.assert_frozen(varlo)

        varlo.click(wayland.START_BUTTON)  # Start resumes where the character stood
        varlo.park_pointer()
        self.assert_walks_right(varlo, 0.5)
        self.close_cleanly(varlo)

    def test_lives_through_full_screen_tiling_and_workspaces(self):
        varlo = self.start()
        self.start_by_click(varlo)
        standing = self.player(varlo)
        view = self.scene.expected(*standing)
        states = [
            # sway command, the client area's size afterwards (None: any), where the view
            # shows: in the client area, somewhere on the output (the window keeps its
            # size, and sway centres it in the full-screen output or in its tile), or not
            ("fullscreen enable", None, SOMEWHERE),
            ("fullscreen disable", wayland.CLIENT_SIZE, IN_CLIENT_AREA),
            ("floating disable", None, SOMEWHERE),
            ("floating enable", wayland.CLIENT_SIZE, IN_CLIENT_AREA),
            ("move to workspace 2", wayland.CLIENT_SIZE, None),
            ("move to workspace 1", wayland.CLIENT_SIZE, IN_CLIENT_AREA),
        ]
        for command, size, shown in states:
            with self.subTest(command):
                varlo.command(command)
                time.sleep(0.3)
                self.assertIsNone(varlo.process.poll(), "still running")
                if size is not None:
                    self.assertEqual(varlo.client_rect()[2:], size)
                if shown == IN_CLIENT_AREA:
                    self.assertEqual(self.player(varlo), standing, "the same exact view")
                elif shown == SOMEWHERE:
                    def on_output():
                        return harness.find_picture(self.sway.grab(0, 0, *self.sway.logical_size), view) is not None
                    varlo.wait_until(on_output, "the same exact view on the output")
        varlo.command("focus")  # the window came back from another workspace without the keyboard
        self.assert_walks_right(varlo, 0.5)
        self.close_cleanly(varlo)


class SwayFocus(SwayWindowTest):
    def test_a_key_released_in_another_window_does_not_stay_held(self):
        other = wayland.Varlo(self.sway, self.workdir, program=os.environ["VARLO_KEY_PROBE"])
        self.addCleanup(other.kill)
        varlo = self.start()
        self.start_by_click(varlo)
        self.sway.input.key_down("Down")
        time.sleep(0.3)
        other.command("focus")
        time.sleep(0.1)
        self.sway.input.key_up("Down")  # comes up in the other window
        time.sleep(0.6)
        varlo.command("focus")
        time.sleep(0.3)
        first = self.player(varlo)
        self.assertIsNotNone(first, "the view shows the character exactly")
        x, y, frame, facing = first
        self.assertEqual((x, frame, facing), (0, 0, FACING_DOWN), "standing, facing down")
        self.assertGreater(y, 0, "it walked while the key was held")
        time.sleep(0.3)
        self.assertEqual(self.player(varlo), first, "it stands still")
        self.close_cleanly(varlo)
        other.close()
        self.assertEqual(other.finish(), 0)


class ScaledBlocks:
    """On an output scaled by SCALE every view pixel is a crisp SCALE x SCALE block, before
    and after walking."""

    def test_first_frame_and_walk_are_exact_blocks(self):
        varlo = self.start()
        self.start_by_click(varlo)
        self.assertEqual(varlo.view(), harness.scaled(self.scene.expected(*STANDING_FIRST_FRAME), self.SCALE))
        self.assert_walks_right(varlo, 0.5)
        self.close_cleanly(varlo)


class SwayScale2(ScaledBlocks, SwayWindowTest):
    SCALE = 2


class SwayScale3(ScaledBlocks, SwayWindowTest):
    SCALE = 3


if __name__ == "__main__":
    unittest.main()
