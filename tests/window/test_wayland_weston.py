"""The real program on weston, where Qt draws the title bar with a maximize box the window
never asked for: maximizing through it, a double click on the title, Start, hovering, a
walk, restoring and closing through the title bar all keep the program alive and its view
exact. Under weston's kiosk shell the compositor makes the window full screen itself."""

import time
import unittest

import design
import harness
import weston

# A protocol error ends the program a moment after the action that caused it: the program
# must stay alive this long after each action tried (s).
ALIVE_SECONDS = 0.3


class TitleBar(weston.WestonTest):
    def relocate(self, varlo, what):
        """Finds the window again by its blank view after the compositor moved it."""
        before = varlo.origin
        varlo.wait_until(lambda: varlo.find_blank_view() and varlo.origin != before, what)

    def test_maximize_box_then_start_keeps_the_program_alive_and_exact(self):
        scene = harness.Scene()
        varlo = self.start()
        normal_origin = varlo.origin

        varlo.click(varlo.box(weston.MAXIMIZE_BOX))
        varlo.hover(harness.START_BUTTON)  # anything that repaints commits the new state
        self.relocate(varlo, "the maximized window")
        maximized_width = weston.OUTPUT_SIZE[0] - varlo.origin[0] - weston.FRAME_RIGHT
        self.assertGreater(maximized_width, harness.CLIENT_SIZE[0], "the surface took the configured width")

        varlo.click((maximized_width // 2, -weston.FRAME_TOP // 2), repeat=2)  # the title, twice
        time.sleep(ALIVE_SECONDS)
        self.assertIsNone(varlo.process.poll(), "alive after a double click on the title")
        varlo.wait_until(varlo.find_blank_view, "the blank view, wherever the window is now")

        first = scene.expected(0, 0, 0, 0)
        varlo.click(harness.START_BUTTON)
        varlo.wait_until(lambda: varlo.view() == first, "the first frame, exact")
        varlo.hover(harness.PAUSE_BUTTON)
        time.sleep(ALIVE_SECONDS)
        self.assertIsNone(varlo.process.poll(), "alive after hovering a control")

        held = harness.hold(varlo.weston.xdotool, "Right", 0.5)
        found = varlo.wait_until_still(lambda: scene.find_player(varlo.view()), "the character to walk and stand",
                                       moved_from=(0, 0, 0, 0))
        self.assertIsNotNone(found, "the view shows the character on the grass, exactly")
        self.assertGreater(found[0], 0, "walked right")
        self.assertLessEqual(found[0], design.most_steps(held), f"held {held * 1000:.0f} ms")

        # The box again: back to the fixed size at the old place, where its close box is.
        varlo.click(varlo.box(weston.MAXIMIZE_BOX, maximized_width))
        varlo.origin = normal_origin
        varlo.wait_until(lambda: scene.find_player(varlo.view()) == found, "the restored window's view")
        varlo.click(varlo.box(weston.CLOSE_BOX))
        self.assertEqual(varlo.finish(), 0)  # finish() also fails on anything printed on stderr


class KioskFullScreen(weston.WestonTest):
    SHELL = "kiosk-shell.so"

    def test_full_screen_from_the_compositor_covers_the_output_with_the_design_at_its_top_left(self):
        scene = harness.Scene()
        varlo = self.start()
        # The kiosk shell makes every window full screen: the window takes the output's
        # size, without the toolkit's title bar, so no centring can put it between pixels.
        varlo.wait_until(lambda: varlo.find_blank_view() and varlo.origin == (0, 0),
                         "the window over the whole output, the design at its top-left")
        background = varlo.capture(0, 0, 1, 1)[0][0]
        corner = self.weston.grab(weston.OUTPUT_SIZE[0] - 1, weston.OUTPUT_SIZE[1] - 1, 1, 1)[0][0]
        self.assertEqual(corner, background, "the window reaches the output's far corner")
        varlo.click(harness.START_BUTTON)
        varlo.wait_until(lambda: varlo.view() == scene.expected(0, 0, 0, 0), "the first frame, exact")
        varlo.hover(harness.PAUSE_BUTTON)
        time.sleep(ALIVE_SECONDS)
        self.assertIsNone(varlo.process.poll(), "alive")
        varlo.process.terminate()  # no title bar, so no close box
        varlo.finish()  # nothing printed on stderr


if __name__ == "__main__":
    unittest.main()
