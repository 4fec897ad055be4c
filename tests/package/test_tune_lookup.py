"""Where a bare "tune.mid" is found by a program inside a relocated install tree
(<prefix>/bin and <prefix>/share/varlo) started from an unrelated folder: the working
directory first, then the executable's folder, then the installed data folder. The first
of them that opens and reads as a regular file is the tune; one that cannot be is passed
over, and one that is read but is no tune means silence."""

import os
import shutil
import stat
import subprocess
import tempfile
import unittest

PROBE = os.environ.get("VARLO_TUNE_PROBE", "")
TUNE = os.environ.get("VARLO_TUNE", "")
NO_TUNE = 4  # audio::MciError::kNoTune: the diagnostics say why
NOBODY = "65534"  # an unprivileged user, for whom a file without read permission is unreadable


def probe(program, cwd, as_nobody=False):
    """(the path the lookup settles on, the result code of opening it) for `program`."""
    command = [program]
    if as_nobody:
        command = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *command]
    result = subprocess.run(command, cwd=cwd, capture_output=True, text=True, timeout=30, check=True)
    path, code = result.stdout.splitlines()
    return path, int(code)


class TuneLookup(unittest.TestCase):
    def setUp(self):
        root = os.path.realpath(tempfile.mkdtemp(prefix="varlo-lookup-"))
        os.chmod(root, 0o755)  # for the unprivileged user too
        self.addCleanup(shutil.rmtree, root, True)
        self.root = root
        self.bin = os.path.join(root, "opt", "varlo", "bin")
        self.data = os.path.join(root, "opt", "varlo", "share", "varlo")
        self.cwd = os.path.join(root, "elsewhere")
        for folder in (self.bin, self.data, self.cwd):
            os.makedirs(folder)
        self.program = os.path.join(self.bin, "varlo")
        shutil.copy2(PROBE, self.program)

    def place(self, folder):
        path = os.path.join(folder, "tune.mid")
        shutil.copy(TUNE, path)
        return path

    def test_each_place_wins_over_the_ones_after_it(self):
        self.assertEqual(probe(self.program, self.cwd), (os.path.join(self.cwd, "tune.mid"), NO_TUNE))
        for folder in (self.data, self.bin, self.cwd):
            expected = self.place(folder)
            self.assertEqual(probe(self.program, self.cwd), (expected, 0), folder)

    def test_data_folder_is_found_through_a_link_to_the_executable(self):
        # A launcher elsewhere that links to the program: the data folder is the one beside
        # the real executable, not beside the link.
        expected = self.place(self.data)
        links = os.path.join(self.root, "links")
        os.makedirs(links)
        os.symlink(self.program, os.path.join(links, "varlo"))
        self.assertEqual(probe(os.path.join(links, "varlo"), self.cwd), (expected, 0))

    def test_the_first_place_that_reads_as_a_regular_file_holds_the_tune(self):
        beside = self.place(self.bin)
        here = os.path.join(self.cwd, "tune.mid")

        def unreadable(path):
            shutil.copy(TUNE, path)
            os.chmod(path, 0)

        def too_large(path):
            shutil.copy(TUNE, path)
            os.truncate(path, 64 * 1024 * 1024)  # sparse: far over any tune's size limit

        def not_midi(path):
            with open(path, "w") as f:
                f.write("not a tune\n")

        cases = [
            # Passed over: the tune beside the program plays.
            ("missing", lambda p: None, beside, 0),
            ("unreadable", unreadable, beside, 0),
            ("directory", os.mkdir, beside, 0),
            ("FIFO", os.mkfifo, beside, 0),
            ("device", lambda p: os.mknod(p, 0o666 | stat.S_IFCHR, os.makedev(1, 3)), beside, 0),
            ("symbolic link loop", lambda p: os.symlink("tune.mid", p), beside, 0),
            ("link to nowhere", lambda p: os.symlink("nowhere.mid", p), beside, 0),
            # Read: this is the tune, good or not.
            ("link to a tune", lambda p: os.symlink(beside, p), here, 0),
            ("not a MIDI file", not_midi, here, NO_TUNE),
            ("too large", too_large, here, NO_TUNE),
            ("a tune", lambda p: shutil.copy(TUNE, p), here, 0),
        ]
        for name, make, expected_path, expected_code in cases:
            with self.subTest(name):
                make(here)
                try:
                    self.assertEqual(probe(self.program, self.cwd, as_nobody=True), (expected_path, expected_code))
                finally:
                    if os.path.isdir(here) and not os.path.islink(here):
                        os.rmdir(here)
                    elif os.path.lexists(here):
                        os.remove(here)

    def test_every_unreadable_place_is_passed_over(self):
        expected = self.place(self.data)
        for folder in (self.cwd, self.bin):
            shutil.copy(TUNE, os.path.join(folder, "tune.mid"))
            os.chmod(os.path.join(folder, "tune.mid"), 0)
        self.assertEqual(probe(self.program, self.cwd, as_nobody=True), (expected, 0))
        os.remove(expected)
        self.assertEqual(probe(self.program, self.cwd, as_nobody=True)[1], NO_TUNE)


if __name__ == "__main__":
    unittest.main()
