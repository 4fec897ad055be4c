"""Where a bare "tune.mid" is found by a program inside a relocated install tree
(<prefix>/bin and <prefix>/share/varlo) started from an unrelated folder: the working
directory first, then the executable's folder, then the installed data folder."""

import os
import shutil
import subprocess
import tempfile
import unittest

PROBE = os.environ.get("VARLO_TUNE_PROBE", "")
TUNE = os.environ.get("VARLO_TUNE", "")
FILE_NOT_FOUND = 32  # audio::MciError::FileNotFound


def probe(program, cwd):
    """(the path the lookup settles on, the result code of opening it) for `program`."""
    result = subprocess.run([program], cwd=cwd, capture_output=True, text=True, timeout=30, check=True)
    path, code = result.stdout.splitlines()
    return path, int(code)


class TuneLookup(unittest.TestCase):
    def setUp(self):
        root = os.path.realpath(tempfile.mkdtemp(prefix="varlo-lookup-"))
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
        self.assertEqual(probe(self.program, self.cwd), (os.path.join(self.cwd, "tune.mid"), FILE_NOT_FOUND))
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


if __name__ == "__main__":
    unittest.main()
