"""Short of memory, the program keeps its window: under a limit on its address space that
leaves too little for the synthesizer (`ulimit -v`), the tune is skipped without a word
and the window works as ever. With the diagnostics switch on, the program says why in
one line; without it, nothing."""

import os
import re
import shutil
import unittest

import harness

TUNE = os.environ.get("VARLO_TUNE", "")

# Address space limits, KiB: one that once let the synthesizer crash the program a second
# after start, and one near the least the window itself starts with.
LIMITS_KIB = (300000, 135000)
DIAGNOSTICS = {"QT_LOGGING_RULES": "varlo.*.debug=true"}


def limited(folder, kib):
    """A script in `folder` that starts the program with its address space limited to `kib` KiB."""
    script = os.path.join(folder, f"varlo-under-{kib}")
    with open(script, "w") as f:
        f.write(f"#!/bin/sh\nulimit -v {kib}\nexec '{harness.VARLO}'\n")
    os.chmod(script, 0o755)
    return script


@unittest.skipIf(os.environ.get("VARLO_SANITIZED") == "1",
                 "AddressSanitizer reserves more address space than these limits leave: the program cannot start")
class LowMemory(harness.WindowTest):
    def setUp(self):
        super().setUp()
        shutil.copy(TUNE, os.path.join(self.workdir, "tune.mid"))

    def test_the_window_works_and_nothing_is_printed(self):
        for kib in LIMITS_KIB:
            with self.subTest(kib=kib):
                varlo = harness.first_frame(self, self.workdir, program=limited(self.workdir, kib))
                self.assertEqual(varlo.process.returncode, 0)
                self.assertEqual(varlo.stderr, b"", "nothing printed")

    def test_the_diagnostics_switch_says_why_there_is_no_music(self):
        varlo = harness.first_frame(self, self.workdir, DIAGNOSTICS, program=limited(self.workdir, LIMITS_KIB[0]))
        self.assertEqual(varlo.process.returncode, 0)
        lines = varlo.stderr.decode().splitlines()
        self.assertEqual(len(lines), 2, lines)
        opened = "^varlo: music: tune.mid: opened " + re.escape(os.path.join(self.workdir, "tune.mid"))
        self.assertRegex(lines[0], opened + r", [\d.]+ s long$")
        self.assertRegex(lines[1], r"^varlo: music: not enough memory for the synthesizer: it needs \d+ MiB more")


if __name__ == "__main__":
    unittest.main()
