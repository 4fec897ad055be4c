"""What the desktop may do to the window on X11: give the keyboard to another window while
a key is held, or destroy the window without asking it to close."""

import os
import shutil
import time
import unittest

import harness
from pulse import PulseServer
from Xlib import X

FACING_DOWN = 2


class OtherWindow:
    """A plain window of another client, to take the keyboard away from the program."""

    def __init__(self, server):
        self.display = harness.xdisplay.Display(server.name)
        screen = self.display.screen()
        self.window = screen.root.create_window(0, 0, 100, 100, 0, screen.root_depth, X.InputOutput,
                                                X.CopyFromParent, event_mask=X.KeyPressMask | X.KeyReleaseMask)
        self.window.map()
        self.display.sync()
        self.id = self.window.id

    def close(self):
        self.display.close()


class Desktop(harness.WindowTest):
    def test_a_key_released_in_another_window_does_not_stay_held(self):
        scene = harness.Scene()
        varlo = self.start()
        other = OtherWindow(self.server)
        self.addCleanup(other.close)
        varlo.click(harness.START_BUTTON)  # the click gives the window the keyboard
        varlo.wait_until(lambda: scene.find_player(varlo.view()) == (0, 0, 0, 0), "the first frame")

        varlo.xdotool("keydown", "Down")
        varlo.wait_until(lambda: (scene.find_player(varlo.view()) or (0, 0))[1] > 0, "a walk down")
        varlo.xdotool("windowfocus", "--sync", str(other.id))
        varlo.xdotool("keyup", "Down")  # comes up in the other window
        # The toolkit takes the window as inactive once the keyboard has stayed away for a
        # moment (a focus that comes straight back, as around a popup, does not count):
        # the time away is part of what is tested.
        time.sleep(0.6)
        varlo.focus()
        first = varlo.wait_until_still(lambda: scene.find_player(varlo.view()), "the character to stand")
        self.assertIsNotNone(first, "the view shows the character exactly")
        x, y, frame, facing = first
        self.assertEqual((x, frame, facing), (0, 0, FACING_DOWN), "standing, facing down")
        self.assertGreater(y, 0, "it walked while the key was held")
        self.assertLess(y, harness.VIEW_SIZE[1] - harness.CELL, "it did not walk on to the bottom edge")
        time.sleep(0.3)  # a while more in which it may not move
        self.assertEqual(scene.find_player(varlo.view()), first, "it stands still")

        varlo.close()
        self.assertEqual(varlo.finish(), 0)

    @unittest.skipUnless(shutil.which("pulseaudio") and shutil.which("parec"), "needs pulseaudio and parec")
    def test_a_window_destroyed_by_another_client_ends_the_program_and_its_music(self):
        pulse = PulseServer()
        self.addCleanup(pulse.stop)
        shutil.copy(os.environ["VARLO_TUNE"], os.path.join(self.workdir, "tune.mid"))
        varlo = self.start(extra_env={"XDG_RUNTIME_DIR": pulse.runtime, "HOME": pulse.runtime})
        varlo.click(harness.START_BUTTON)  # with the loop running
        with pulse.recording() as playing:
            playing.wait_until_louder_than(500)  # the tune loads in the background, then plays
        self.assertGreater(playing.loudest, 500, "the tune is heard")

        destroyed = time.monotonic()
        varlo.window.destroy()
        varlo.display.sync()
        self.assertEqual(varlo.finish(timeout=5), 0)
        self.assertLess(time.monotonic() - destroyed, 1.0, "the program ended within a second")

        self.assertTrue(pulse.silent_once_drained(), "silence once the window is gone")


if __name__ == "__main__":
    unittest.main()
