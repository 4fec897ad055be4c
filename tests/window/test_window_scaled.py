"""On a scaled display every view pixel is a uniform block of whole device pixels in its own
colour: fractional factors are rounded to whole ones (1.25 to 1, 1.5 and 1.75 to 2). That
holds for the first frame and for the frames after steps, which repaint only the part of
the view that changed. Every scale setting gives such a factor, and one the window fits the
screen at: what is not a number, not above zero or too large for the screen counts as 1,
whether set for the program or as the screen's own resolution."""

import unittest

import harness
from Xlib import Xatom, display as xdisplay

# QT_SCALE_FACTOR, and the device pixels per view pixel it must give.
FACTORS = [("1", 1), ("1.25", 1), ("1.5", 2), ("1.75", 2), ("2", 2), ("3", 3)]

# Scale settings the toolkit reads, and the factor each must give on a 1024 x 768 screen,
# where the window (247 pixels tall) fits at 3 at most.
SETTINGS = [
    ({"QT_SCALE_FACTOR": "1000"}, 1),
    ({"QT_SCALE_FACTOR": "300"}, 1),
    ({"QT_SCALE_FACTOR": "4"}, 1),
    ({"QT_SCALE_FACTOR": "0"}, 1),
    ({"QT_SCALE_FACTOR": "nan"}, 1),
    ({"QT_SCALE_FACTOR": "inf"}, 1),
    ({"QT_SCALE_FACTOR": "-1"}, 1),
    ({"QT_SCREEN_SCALE_FACTORS": "1.25"}, 1),
    ({"QT_SCREEN_SCALE_FACTORS": "1.5"}, 2),
    ({"QT_SCREEN_SCALE_FACTORS": "1.75"}, 2),
    ({"QT_FONT_DPI": "100000"}, 1),
    ({"QT_FONT_DPI": "288"}, 3),
    ({"QT_SCALE_FACTOR_ROUNDING_POLICY": "PassThrough", "QT_FONT_DPI": "144"}, 2),
]

# The screen's own resolution (the desktop's Xft.dpi resource), and the factor it must give.
SCREEN_DPI = [("100000", 1), ("192", 2)]


class Scaled(harness.WindowTest):
    def test_each_factor_shows_uniform_blocks_of_the_frame(self):
        scene = harness.Scene()
        for setting, factor in FACTORS:
            with self.subTest(QT_SCALE_FACTOR=setting):
                varlo = harness.Varlo(self.server, self.workdir, {"QT_SCALE_FACTOR": setting}, view_scale=factor)
                self.addCleanup(varlo.kill)
                self.assertEqual(varlo.size(), tuple(factor * side for side in harness.CLIENT_SIZE))
                varlo.click(tuple(factor * c for c in harness.START_BUTTON))
                first = harness.scaled(scene.expected(0, 0, 0, 0), factor)
                varlo.wait_until(lambda: varlo.view() == first, "the first frame in blocks")

                # Right, then Right and Down: each step repaints only what changed.
                varlo.xdotool("keydown", "Right", "sleep", "0.3", "keydown", "Down", "sleep", "0.2",
                              "keyup", "Right", "keyup", "Down")
                varlo.wait_until_still(varlo.view, "the view to settle", moved_from=first)
                view = harness.blocks(varlo.view(), factor)
                self.assertIsNotNone(view, "every view pixel a uniform block")
                found = scene.find_player(view)
                self.assertIsNotNone(found, "the blocks show the frame exactly")
                self.assertGreater(found[0], 0, "it walked right")
                self.assertGreater(found[1], 0, "and down")
                varlo.close()
                self.assertEqual(varlo.finish(), 0)

    def test_every_scale_setting_gives_a_whole_factor_the_window_fits_the_screen_at(self):
        for setting, factor in SETTINGS:
            with self.subTest(**setting):
                self.assert_opens_and_draws_at(factor, setting)
        for dpi, factor in SCREEN_DPI:
            with self.subTest(xft_dpi=dpi):
                self.set_resources(f"Xft.dpi:\t{dpi}\n")
                self.assert_opens_and_draws_at(factor)

    def set_resources(self, text):
        """The desktop's resources, as xrdb leaves them on the root window."""
        display = xdisplay.Display(self.server.name)
        try:
            display.screen().root.change_property(display.intern_atom("RESOURCE_MANAGER"), Xatom.STRING, 8,
                                                  text.encode())
            display.sync()
        finally:
            display.close()

    def assert_opens_and_draws_at(self, factor, setting=None):
        """The program opens on the screen at `factor` device pixels to the pixel, draws its
        first frame in blocks of that size and closes quietly."""
        varlo = harness.Varlo(self.server, self.workdir, setting, view_scale=factor)
        try:  # a window left open would be found by the next setting's search
            width, height = varlo.size()
            self.assertEqual((width, height), tuple(factor * side for side in harness.CLIENT_SIZE))
            x, y = varlo.position()
            screen = varlo.display.screen()
            self.assertTrue(0 <= x and x + width <= screen.width_in_pixels
                            and 0 <= y and y + height <= screen.height_in_pixels,
                            f"on the screen: {width}x{height} at {x},{y}")
            varlo.click(tuple(factor * c for c in harness.START_BUTTON))
            blocks = harness.scaled(harness.Scene().expected(0, 0, 0, 0), factor)
            varlo.wait_until(lambda: varlo.view() == blocks, "the first frame in blocks")
            varlo.close()
            self.assertEqual(varlo.finish(), 0)
        finally:
            varlo.kill()


if __name__ == "__main__":
    unittest.main()
