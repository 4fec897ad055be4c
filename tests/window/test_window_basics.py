"""The real program in a real window: size, the blank view, Start, frames, closing."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402


class WindowBasics(harness.WindowTest):
    def test_opens_blank_then_start_draws_the_field_and_close_ends_it(self):
        varlo = self.start()
        self.assertEqual(varlo.size(), harness.CLIENT_SIZE)
        view = varlo.view()
        self.assertTrue(all(p == harness.WHITE for row in view for p in row), "the view is white before Start")

        scene = harness.Scene()
        varlo.click(harness.START_BUTTON)
        varlo.wait_until(lambda: varlo.view()[0][100] != harness.WHITE, "the first frame")
        # Standing at the top-left corner, facing up, on grass everywhere else.
        self.assertEqual(varlo.view(), scene.expected(0, 0, 0, 0))

        varlo.close()
        self.assertEqual(varlo.finish(), 0)
        self.assertEqual(varlo.process.stderr.read(), b"", "nothing printed")


if __name__ == "__main__":
    unittest.main()
