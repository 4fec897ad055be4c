"""On a scaled display every view pixel is a uniform block of whole device pixels in its own
colour: fractional factors are rounded to whole ones (1.25 to 1, 1.5 and 1.75 to 2). That
holds for the first frame and for the frames after steps, which repaint only the part of
the view that changed."""

import time
import unittest

import harness

# QT_SCALE_FACTOR, and the device pixels per view pixel it must give.
FACTORS = [("1", 1), ("1.25", 1), ("1.5", 2), ("1.75", 2), ("2", 2), ("3", 3)]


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
                time.sleep(0.2)
                view = harness.blocks(varlo.view(), factor)
                self.assertIsNotNone(view, "every view pixel a uniform block")
                found = scene.find_player(view)
                self.assertIsNotNone(found, "the blocks show the frame exactly")
                self.assertGreater(found[0], 0, "it walked right")
                self.assertGreater(found[1], 0, "and down")
                varlo.close()
                self.assertEqual(varlo.finish(), 0)


if __name__ == "__main__":
    unittest.main()
