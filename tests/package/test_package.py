"""The Debian package as a user gets it: made with CPack from this build, unpacked into a
temporary folder, its control fields and files checked, lintian run over it, and the
unpacked program started from an unrelated folder, where it must find and play its tune."""

import filecmp
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import harness
from install_layout import APP_ID, packaged_files
from pulse import PulseServer

BUILD_DIR = os.environ.get("VARLO_BUILD_DIR", "")
SOURCE_DIR = os.environ.get("VARLO_SOURCE_DIR", "")
VERSION = os.environ.get("VARLO_VERSION", "")
PROBE = os.environ.get("VARLO_TUNE_PROBE", "")
HEARD = 500            # the tune's notes peak far higher; silence is 0
SILENCE_SECONDS = 4.0  # far longer than the tune takes to be heard once the window is up


package = None  # the .deb file, made once for every test here
unpacked = None  # the folder it was unpacked into


def setUpModule():
    global package, unpacked
    work = tempfile.mkdtemp(prefix="varlo-package-")
    unittest.addModuleCleanup(shutil.rmtree, work, True)
    subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD_DIR, "CPackConfig.cmake"),
                    "-B", os.path.join(work, "out")],
                   check=True, capture_output=True, timeout=300)
    debs = [name for name in os.listdir(os.path.join(work, "out")) if name.endswith(".deb")]
    if len(debs) != 1:
        raise AssertionError(f"expected one package, found {debs}")
    package = os.path.join(work, "out", debs[0])
    unpacked = os.path.join(work, "root")
    subprocess.run(["dpkg-deb", "-x", package, unpacked], check=True, timeout=60)


def field(name):
    return subprocess.run(["dpkg-deb", "-f", package, name], check=True, capture_output=True,
                          text=True).stdout.strip()


class PackageContents(unittest.TestCase):
    def test_control_fields(self):
        self.assertEqual(os.path.basename(package), f"varlo_{VERSION}_{field('Architecture')}.deb")
        self.assertEqual(field("Package"), "varlo")
        self.assertEqual(field("Version"), VERSION)
        self.assertEqual(field("Section"), "games")
        self.assertEqual(field("Recommends"), "timgm6mb-soundfont")
        self.assertRegex(field("Maintainer"), r"^\S.* <[^<>@\s]+@[^<>@\s]+>$")
        summary, *details = field("Description").splitlines()
        self.assertTrue(summary and details, "a summary and a long description")
        # Read from the program by dpkg-shlibdeps (FluidSynth and the toolkit's Wayland platform,
        # loaded at run time, are named by the build).
        depends = field("Depends")
        for library in ("libqt6widgets6", "libfluidsynth3", "libx11-6", "libc6", "qt6-wayland"):
            self.assertRegex(depends, rf"(^|, ){library}( \(>= [^)]+\))?(,|$)")

    def test_files_are_the_committed_ones_in_their_places(self):
        found = {os.path.relpath(os.path.join(folder, name), unpacked)
                 for folder, _, names in os.walk(unpacked) for name in names}
        self.assertEqual(found, packaged_files())
        self.assertTrue(os.access(os.path.join(unpacked, "usr/games/varlo"), os.X_OK))
        same = [("usr/share/varlo/tune.mid", "assets/tune.mid"),
                ("usr/share/icons/hicolor/32x32/apps/varlo.png", "packaging/icons/varlo-32.png"),
                ("usr/share/icons/hicolor/64x64/apps/varlo.png", "packaging/icons/varlo-64.png"),
                (f"usr/share/applications/{APP_ID}.desktop", "packaging/varlo.desktop")]
        for installed, committed in same:
            self.assertTrue(filecmp.cmp(os.path.join(unpacked, installed), os.path.join(SOURCE_DIR, committed),
                                        shallow=False), installed)

    def test_desktop_entry_is_valid_and_starts_the_program_with_its_icon(self):
        entry = os.path.join(unpacked, f"usr/share/applications/{APP_ID}.desktop")
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
        with open(entry) as f:
            lines = set(f.read().splitlines())
        self.assertLessEqual({"Type=Application", "Exec=varlo", "Icon=varlo"}, lines)
        self.assertTrue(any(line.startswith("Categories=Game;") for line in lines))

    def test_metainfo_is_valid_and_names_the_desktop_entry(self):
        metainfo = os.path.join(unpacked, f"usr/share/metainfo/{APP_ID}.metainfo.xml")
        result = subprocess.run(["appstreamcli", "validate", "--no-net", metainfo], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(metainfo) as f:
            text = f.read()
        self.assertIn(f"<id>{APP_ID}</id>", text)
        self.assertIn(f'<launchable type="desktop-id">{APP_ID}.desktop</launchable>', text)
        self.assertIn(f'<release version="{VERSION}"', text)

    def test_changelog_names_this_version(self):
        with gzip.open(os.path.join(unpacked, "usr/share/doc/varlo/changelog.gz"), "rt") as f:
            first = f.readline()
        self.assertTrue(first.startswith(f"varlo ({VERSION}) "), first)

    def test_lintian_finds_no_errors(self):
        result = subprocess.run(["lintian", "--fail-on", "error", package], capture_output=True, text=True,
                                timeout=300)
        report = result.stdout.splitlines()
        print("lintian:", *(report or ["no tags"]), sep="\n", file=sys.stderr)
        self.assertEqual([line for line in report if line.startswith("E:")], [])
        self.assertEqual(result.returncode, 0, result.stderr)  # 1: lintian failed, 2: errors found


@unittest.skipUnless(shutil.which("pulseaudio") and shutil.which("parec"), "needs pulseaudio and parec")
class UnpackedProgram(harness.WindowTest):
    """The program runs from the unpacked tree, started in an empty folder, so its tune can
    only come from the package's data folder, found from the program's own place."""

    def setUp(self):
        harness.VARLO = os.path.join(unpacked, "usr/games/varlo")
        super().setUp()

    def run_with_sound(self, pulse, listen_seconds):
        """Starts the program and records what it plays until it is heard or `listen_seconds`
        pass, then presses Start, checks the first frame and closes the window. Returns the
        loudest sample heard."""
        with pulse.recording() as heard:
            varlo = harness.Varlo(self.server, self.workdir, {"XDG_RUNTIME_DIR": pulse.runtime, "HOME": pulse.runtime})
            self.addCleanup(varlo.kill)
            # The SoundFont loads in the background, then the tune starts.
            heard.wait_until_louder_than(HEARD, listen_seconds)
        scene = harness.Scene()
        varlo.click(harness.START_BUTTON)
        varlo.wait_until(lambda: scene.find_player(varlo.view()) == (0, 0, 0, 0), "the first frame")
        varlo.close()
        self.assertEqual(varlo.finish(), 0)
        self.assertEqual(varlo.stderr, b"", "nothing printed")
        return heard.loudest

    def test_tune_is_found_in_the_data_folder_and_heard(self):
        self.assertEqual(os.listdir(self.workdir), [])
        self.assertFalse(os.path.exists(os.path.join(unpacked, "usr/games/tune.mid")))

        # The lookup the program links, run from the same folder as the program.
        probe = os.path.join(unpacked, "usr/games/tune_probe")
        shutil.copy2(PROBE, probe)
        self.addCleanup(os.remove, probe)
        lookup = subprocess.run([probe], cwd=self.workdir, capture_output=True, text=True, check=True, timeout=30)
        self.assertEqual(lookup.stdout.splitlines(), [os.path.join(unpacked, "usr/share/varlo/tune.mid"), "0"])

        pulse = PulseServer()
        self.addCleanup(pulse.stop)
        self.assertGreater(self.run_with_sound(pulse, harness.WAIT_SECONDS), HEARD, "the tune is heard")

        # The same tree without the tune is silent: the sound above was the tune, found there.
        tune = os.path.join(unpacked, "usr/share/varlo/tune.mid")
        kept = os.path.join(self.workdir, "kept.mid")
        shutil.move(tune, kept)
        self.addCleanup(shutil.move, kept, tune)
        self.assertEqual(self.run_with_sound(pulse, SILENCE_SECONDS), 0, "silence")


if __name__ == "__main__":
    unittest.main()
