"""The real program on Wayland, in a headless sway session: opening, Start by click and by
Alt+S, walking with a held key, Escape, Pause, the compositor's window states, closing, and
crisp pixel blocks on scaled outputs. Keys come from wtype (and a keyboard of our own for a
key held across a focus change), the pointer from sway's seat commands."""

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

    def walk(self, varlo, key, seconds):
        """Holds an arrow key; returns how long it was held and what the view shows once
        the character has walked and stands."""
        before = self.player(varlo)
        held = self.sway.hold(key, seconds)
        found = varlo.wait_until_still(lambda: self.player(varlo), f"the character to walk ({key}) and stand",
                                       moved_from=before)
        self.assertIsNotNone(found, "the view shows the character on the grass, exactly")
        return held, found

    def assert_walks_right(self, varlo, seconds=1.0):
        before = self.player(varlo)
        held, (x, y, frame, facing) = self.walk(varlo, "Right", seconds)
        self.assertEqual((y, frame, facing), (before[1], 0, FACING_RIGHT), "standing, facing right, same row")
        self.assertGreater(x, before[0], "it walked")
        self.assertLessEqual(x - before[0], design.most_steps(held), f"held {held * 1000:.0f} ms")

    def assert_frozen(self, varlo, key="Right"):
        before = varlo.view()
        self.sway.hold(key, 0.5)
        time.sleep(0.1)  # a moment more in which no frame may be drawn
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
        # Keys and clicks come to the program in the order they were sent: Escape first.
        self.sway.tap("Escape")
        self.assert_frozen(varlo)
        self.close_cleanly(varlo)

    def test_alt_s_starts_pause_stops_and_start_resumes(self):
        varlo = self.start()
        self.sway.tap("alt+s")
        varlo.wait_until(lambda: self.player(varlo) == STANDING_FIRST_FRAME, "the first frame after Alt+S")
        held, (x, y, _, facing) = self.walk(varlo, "Down", 0.5)
        self.assertEqual((x, facing), (0, FACING_DOWN))
        self.assertGreater(y, 0, "it walked")
        self.assertLessEqual(y, design.most_steps(held), f"held {held * 1000:.0f} ms")

        varlo.click(wayland.PAUSE_BUTTON)  # comes to the program before the keys that follow
        varlo.park_pointer()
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
                if size is not None:
                    varlo.wait_until(lambda: varlo.client_rect()[2:] == size, f"the client area at {size}")
                self.assertIsNone(varlo.process.poll(), "still running")
                if shown == IN_CLIENT_AREA:
                    varlo.wait_until(lambda: self.player(varlo) == standing, "the same exact view")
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
        self.sway.devices.key_down("Down")
        varlo.wait_until(lambda: (self.player(varlo) or (0, 0))[1] > 0, "a walk down")
        other.command("focus")  # sway gives the other window the keyboard before it answers
        self.sway.devices.key_up("Down")  # comes up in the other window
        # The toolkit takes the window as inactive once the keyboard has stayed away for a
        # moment: the time away is part of what is tested.
        time.sleep(0.6)
        varlo.command("focus")
        first = varlo.wait_until_still(lambda: self.player(varlo), "the character to stand")
        self.assertIsNotNone(first, "the view shows the character exactly")
        x, y, frame, facing = first
        self.assertEqual((x, frame, facing), (0, 0, FACING_DOWN), "standing, facing down")
        self.assertGreater(y, 0, "it walked while the key was held")
        self.assertLess(y, design.MAX_POSITION[1], "it did not walk on to the bottom edge")
        time.sleep(0.3)  # a while more in which it may not move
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
