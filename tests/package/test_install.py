"""`cmake --install` of this build into a temporary prefix: the files a desktop expects, in
their places, and the tune found there by the program's lookup from an unrelated folder."""

import os
import shutil
import subprocess
import tempfile
import unittest

from install_layout import INSTALLED_FILES

BUILD_DIR = os.environ.get("VARLO_BUILD_DIR", "")
PROBE = os.environ.get("VARLO_TUNE_PROBE", "")


class Install(unittest.TestCase):
    def test_install_tree_holds_the_program_and_its_files_and_the_tune_is_found(self):
        root = os.path.realpath(tempfile.mkdtemp(prefix="varlo-install-"))
        self.addCleanup(shutil.rmtree, root, True)
        prefix = os.path.join(root, "prefix")
        subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", prefix], check=True, capture_output=True,
                       timeout=120)
        found = {os.path.relpath(os.path.join(folder, name), prefix)
                 for folder, _, names in os.walk(prefix) for name in names}
        self.assertEqual(found, INSTALLED_FILES)
        self.assertTrue(os.access(os.path.join(prefix, "bin/varlo"), os.X_OK))

        # The lookup the program links, run from the installed program's folder.
        probe = os.path.join(prefix, "bin", "tune_probe")
        shutil.copy2(PROBE, probe)
        elsewhere = os.path.join(root, "elsewhere")
        os.makedirs(elsewhere)
        result = subprocess.run([probe], cwd=elsewhere, capture_output=True, text=True, check=True, timeout=30)
        self.assertEqual(result.stdout.splitlines(), [os.path.join(prefix, "share/varlo/tune.mid"), "0"])


if __name__ == "__main__":
    unittest.main()
