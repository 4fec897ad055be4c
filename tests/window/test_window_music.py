"""The tune in the real program: the picture is the same with or without tune.mid, and
with a sound server the tune is heard from start-up and falls silent when the window closes."""

import os
import shutil
import unittest

import harness
from pulse import PulseServer

TUNE = os.environ.get("VARLO_TUNE", "")
LOUD = 500  # a sample louder than this is the tune, not noise


def run_first_frame(test, cwd, extra_env=None, program=None):
    """Starts the program from `cwd`, checks the blank view and the first frame, closes it."""
    varlo = harness.first_frame(test, cwd, extra_env, program)
    test.assertEqual(varlo.process.returncode, 0)
    test.assertEqual(varlo.stderr, b"", "nothing printed")


class TuneOrNot(harness.WindowTest):
    def test_with_the_tune_in_the_working_directory(self):
        shutil.copy(TUNE, os.path.join(self.workdir, "tune.mid"))
        run_first_frame(self, self.workdir)

    def test_with_no_tune_anywhere(self):
        # A copy of the program in a folder of its own, started there: no tune beside it
        # and none in the working directory.
        program = os.path.join(self.workdir, "varlo")
        shutil.copy(harness.VARLO, program)
        run_first_frame(self, self.workdir, program=program)


@unittest.skipUnless(shutil.which("pulseaudio") and shutil.which("parec"), "needs pulseaudio and parec")
class HeardEndToEnd(harness.WindowTest):
    def test_tune_sounds_from_start_up_and_stops_when_the_window_closes(self):
        pulse = PulseServer()
        self.addCleanup(pulse.stop)
        shutil.copy(TUNE, os.path.join(self.workdir, "tune.mid"))

        with pulse.recording() as playing:
            varlo = harness.Varlo(self.server, self.workdir, {"XDG_RUNTIME_DIR": pulse.runtime, "HOME": pulse.runtime})
            self.addCleanup(varlo.kill)
            # The SoundFont loads in the background, then the tune starts.
            playing.wait_until_louder_than(LOUD)
        self.assertGreater(playing.loudest, LOUD, "the tune is heard")

        varlo.close()
        self.assertEqual(varlo.finish(), 0)
        self.assertIsNotNone(varlo.process.poll(), "the process is gone")
        self.assertTrue(pulse.silent_once_drained(), "silence after the window closed")


if __name__ == "__main__":
    unittest.main()
