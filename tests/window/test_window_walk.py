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
        first = (0, 0, 0, 0)
        varlo.wait_until(lambda: scene.find_player(varlo.view()) == first, "the first frame")

        held = harness.hold(varlo.xdotool, "Right", 1)
        found = varlo.wait_until_still(lambda: scene.find_player(varlo.view()), "the character to walk and stand",
                                       moved_from=first)
        self.assertIsNotNone(found, "the view shows the character on the grass, exactly")
        x, y, frame, facing = found
        self.assertEqual((y, frame, facing), (0, 0, 1), "standing, facing right, on the same row")
        self.assertGreater(x, 0, "it walked")
        self.assertLessEqual(x, design.most_steps(held), f"held {held * 1000:.0f} ms")

        # Keys come to the program in the order they were sent: Escape before Right.
        varlo.xdotool(*harness.tap("Escape"))
        before = varlo.view()
        varlo.xdotool("keydown", "Right", "sleep", "0.5", "keyup", "Right")
        time.sleep(0.1)  # a moment more in which no frame may be drawn
        self.assertEqual(varlo.view(), before, "no frame is drawn once Escape stopped the loop")

        varlo.close()
        self.assertEqual(varlo.finish(), 0)


if __name__ == "__main__":
    unittest.main()
