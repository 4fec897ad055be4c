"""On a display scaled by 2 every view pixel becomes a crisp 2 x 2 block of the same colour."""

import unittest

import harness

SCALE = 2


class Scaled(harness.WindowTest):
    def test_first_frame_is_doubled_pixel_for_pixel(self):
        scene = harness.Scene()
        varlo = harness.Varlo(self.server, self.workdir, {"QT_SCALE_FACTOR": str(SCALE)}, view_scale=SCALE)
        self.addCleanup(lambda: varlo.process.poll() is None and varlo.process.kill())
        self.assertEqual(varlo.size(), tuple(SCALE * side for side in harness.CLIENT_SIZE))
        varlo.click(tuple(SCALE * c for c in harness.START_BUTTON))
        expected = scene.expected(0, 0, 0, 0)
        doubled = [[p for p in row for _ in range(SCALE)] for row in expected for _ in range(SCALE)]
        varlo.wait_until(lambda: varlo.view() == doubled, "the first frame, doubled")
        varlo.close()
        self.assertEqual(varlo.finish(), 0)


if __name__ == "__main__":
    unittest.main()
