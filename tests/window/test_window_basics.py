"""The real program in a real window: size, the blank view, Start, frames, closing."""

import unittest

import harness


class WindowBasics(harness.WindowTest):
    def test_opens_blank_then_start_draws_the_field_and_close_ends_it(self):
        varlo = self.start()
        self.assertEqual(varlo.size(), harness.CLIENT_SIZE)
        screen = varlo.display.screen()
        centred = ((screen.width_in_pixels - harness.CLIENT_SIZE[0]) // 2,
                   (screen.height_in_pixels - harness.CLIENT_SIZE[1]) // 2)
        self.assertLessEqual(max(abs(a - b) for a, b in zip(varlo.position(), centred)), 1, "centred")
        # Blank (white) once painted, and nothing else until Start.
        varlo.wait_until(lambda: varlo.view_is_white(), "the white view before Start")

        scene = harness.Scene()
        varlo.click(harness.START_BUTTON)
        # Standing at the top-left corner, facing up, on grass everywhere else.
        first_frame = scene.expected(0, 0, 0, 0)
        varlo.wait_until(lambda: varlo.view() == first_frame, "the first frame")

        varlo.close()
        self.assertEqual(varlo.finish(), 0)
        self.assertEqual(varlo.stderr, b"", "nothing printed")


if __name__ == "__main__":
    unittest.main()
