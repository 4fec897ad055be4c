"""A held key reads as held for as long as it is down: the X server is asked for
detectable auto-repeat, so holding a key sends no release until it comes up."""

import os
import unittest

import harness

PROBE = os.environ.get("VARLO_KEY_PROBE", "")


class HeldKey(harness.WindowTest):
    def test_holding_right_past_the_repeat_delay_sends_one_release(self):
        probe = harness.Varlo(self.server, self.workdir, program=PROBE)
        self.addCleanup(probe.kill)
        probe.click(harness.START_BUTTON)  # the pointer over the window gives it the keyboard
        # Xvfb starts repeating after about 660 ms, then about ten times a second.
        probe.xdotool("keydown", "Right", "sleep", "2", "keyup", "Right")
        probe.close()
        self.assertEqual(probe.finish(), 0)
        self.assertEqual(probe.stdout.decode().splitlines(), ["release"])


if __name__ == "__main__":
    unittest.main()
