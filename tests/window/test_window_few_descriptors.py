"""Short of file descriptors, the tune never takes the program down: under a limit on open
files (`ulimit -n`), with a sound server to play to, the window works, the program lives
through the tune's first seconds, closes with exit status 0 and prints nothing. Under a
limit too low for the window it says so in one line and exits with status 1; a low limit
it may raise, it raises.

The limits tried rise one at a time from one that leaves the program no descriptor for the
sound server up to the first at which the tune is heard. The limits just below that one
are those at which the synthesizer had its sound server but no descriptor left to read an
instrument's samples with: there it used to crash."""

import os
import shutil
import subprocess
import unittest

import harness
from pulse import PulseServer

TUNE = os.environ.get("VARLO_TUNE", "")
# UndefinedBehaviorSanitizer checks an object's type by probing its memory through a pipe:
# with no descriptor left for one, it reports sound objects as faulty.
SANITIZED = os.environ.get("VARLO_SANITIZED", "") == "1"

LOWEST_LIMIT = 12   # the window and the tune file fit; a sound server does not
HIGHEST_LIMIT = 40  # far more than the program needs with its tune playing
LISTEN_SECONDS = 3  # the tune starts within a second of the first frame
HEARD = 500         # the tune's notes peak far higher; silence is 0


def limited(folder, files, which=""):
    """A script in `folder` that starts the program with at most `files` open files: the
    limit it may not raise (`which` empty or "-H") or only the one it runs under ("-S")."""
    script = os.path.join(folder, f"varlo-under-{files}{which}-files")
    with open(script, "w") as f:
        f.write(f"#!/bin/sh\nulimit {which} -n {files}\nexec '{harness.VARLO}'\n")
    os.chmod(script, 0o755)
    return script


@unittest.skipUnless(shutil.which("pulseaudio") and shutil.which("parec"), "needs pulseaudio and parec")
@unittest.skipIf(SANITIZED, "the sanitizers' type checks need file descriptors of their own")
class FewDescriptors(harness.WindowTest):
    def play_under(self, files, pulse, scene):
        """Runs the program under the limit through its first frame and the tune's first
        seconds, closes it; the loudest sample heard meanwhile."""
        varlo = harness.Varlo(self.server, self.workdir, {"XDG_RUNTIME_DIR": pulse.runtime, "HOME": pulse.runtime},
                              program=limited(self.workdir, files))
        self.addCleanup(varlo.kill)
        varlo.wait_until(varlo.view_is_white, "the white view before Start")
        varlo.click(harness.START_BUTTON)
        varlo.wait_until(lambda: scene.find_player(varlo.view()) == (0, 0, 0, 0), "the first frame")
        loudest = pulse.loudest_for(LISTEN_SECONDS)
        self.assertIsNone(varlo.process.poll(), "the program lives through the tune's first seconds")
        varlo.close()
        self.assertEqual(varlo.finish(silent=False), 0)
        self.assertEqual(varlo.stderr, b"", "nothing printed")
        return loudest

    def test_the_window_works_and_the_tune_never_crashes_it(self):
        pulse = PulseServer()
        self.addCleanup(pulse.stop)
        shutil.copy(TUNE, os.path.join(self.workdir, "tune.mid"))
        scene = harness.Scene()
        heard_at = None
        for files in range(LOWEST_LIMIT, HIGHEST_LIMIT + 1):
            with self.subTest(files=files):
                if self.play_under(files, pulse, scene) > HEARD:
                    heard_at = files
            if heard_at is not None:
                break
        self.assertIsNotNone(heard_at, f"the tune is heard under some limit up to {HIGHEST_LIMIT}")
        self.assertGreater(heard_at, LOWEST_LIMIT, "the limits tried start below the tune's needs")


class TooFewDescriptors(harness.WindowTest):
    def test_one_line_and_exit_1_when_the_window_cannot_have_enough_and_a_raise_when_it_can(self):
        for files in (4, 7):
            with self.subTest(files=files):
                result = subprocess.run([limited(self.workdir, files)], cwd=self.workdir, env=self.server.env,
                                        capture_output=True, timeout=30)
                self.assertEqual(result.returncode, 1)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(f"only {files} files may be open", lines[0])
        # Only the soft limit is low: the program raises it and the window works.
        varlo = harness.Varlo(self.server, self.workdir, program=limited(self.workdir, 5, "-S"))
        self.addCleanup(varlo.kill)
        varlo.click(harness.START_BUTTON)
        scene = harness.Scene()
        varlo.wait_until(lambda: scene.find_player(varlo.view()) == (0, 0, 0, 0), "the first frame")
        varlo.close()
        self.assertEqual(varlo.finish(), 0)


if __name__ == "__main__":
    unittest.main()
