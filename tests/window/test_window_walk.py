"""Walking in the real window: a held arrow key moves and turns the character at the
chosen pace, and Escape stops the loop."""

import time
import unittest

import design
import harness


class Walk(harness.WindowTest):
    def test_holding_right_walks_right_then_escape_freezes_the_view(self):
        scene = harness.Scene()
        varlo = self.start()
        varlo.click(harness.START_BUTTON)
        varlo.wait_until(lambda: scene.find_player(varlo.view()) == (0, 0, 0, 0), "the first frame")

        began = time.monotonic()
        varlo.xdotool("keydown", "Right", "sleep", "1", "keyup", "Right")
        held_ms = (time.monotonic() - began) * 1000
        time.sleep(0.2)  # a few passes after the release: the character stands

        found = scene.find_player(varlo.view())
        self.assertIsNotNone(found, "the view shows the character on the grass, exactly")
        x, y, frame, facing = found
        self.assertEqual((y, frame, facing), (0, 0, 1), "standing, facing right, on the same row")
        self.assertGreaterEqual(x, 40)
        self.assertLessEqual(x, int(held_ms // design.STEP_MS["Walk"]) + 1, f"held {held_ms:.0f} ms")

        varlo.xdotool("key", "Escape")
        time.sleep(0.2)
        before = varlo.view()
        varlo.xdotool("keydown", "Right", "sleep", "0.5", "keyup", "Right")
        time.sleep(0.1)
        self.assertEqual(varlo.view(), before, "no frame is drawn once Escape stopped the loop")

        varlo.close()
        self.assertEqual(varlo.finish(), 0)


if __name__ == "__main__":
    unittest.main()
