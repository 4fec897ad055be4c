"""The real program on mutter (GNOME's compositor), which leaves the title bar to the
program, at output scales 2 and 1, made full screen and maximized by mutter's own key
bindings. Full screen, from the floating and from the maximized state, the surface has
exactly the size mutter configured, the output's, and covers it pixel for pixel with the
design at its top-left; maximized, it has the configured size too; back in the normal
state it has its own size again. The size a surface has is read from what the program
committed (its protocol log): a surface twice the output's size shows the same pixels."""

import unittest

import harness
import nested
import weston
from nested import FULL_SCREEN_KEY, MAXIMIZE_KEY

# The rectangle (logical pixels) at the output's bottom-right corner where mutter draws the
# parked pointer, left out of comparisons.
POINTER_AREA_SIZE = 32


class FullScreenAtScale2(harness.SessionTest):
    SCALE = 2
    TOOLS = ("mutter", "dbus-daemon", "xdotool")

    def open_session(self):
        self.mutter = nested.Mutter((800 * self.SCALE, 600 * self.SCALE), self.SCALE)
        return self.mutter

    def start_program(self, cwd, extra_env):
        return nested.Varlo(self.mutter, cwd, extra_env, self.SCALE)

    def park_pointer(self):
        """Puts the pointer at the output's bottom-right corner, where mutter's cursor
        covers only the pointer area."""
        self.mutter.point_at(*(side - 1 for side in self.mutter.output_size))

    def wait_for_size(self, varlo, what, size, configured=True):
        """Waits until the window's last commit has the window geometry `size` (logical
        pixels) and a buffer of that size at the output's scale, and, unless told
        otherwise, that is the size mutter configured last."""
        expected = ((0, 0, *size), tuple(side * self.SCALE for side in size))

        def committed():
            surface = varlo.surface()
            return ((surface.geometry, surface.buffer) == expected
                    and (not configured or surface.configured[-1] == size))
        try:
            varlo.wait_until(committed, f"{what}: a surface of {size[0]} x {size[1]}, committed")
        except AssertionError as error:
            raise AssertionError(f"{error}: {varlo.surface()}") from None

    def press_for_new_size(self, varlo, key):
        """Presses one of mutter's keys; returns the size mutter configures for it, once it
        has configured the window and then not again for a while."""
        before = len(varlo.surface().configured)
        self.mutter.press(key)
        varlo.wait_until_still(lambda: len(varlo.surface().configured), f"{key}: a new size", moved_from=before)
        return varlo.surface().configured[-1]

    def wait_for_full_screen(self, varlo, reference, what):
        """Waits until the surface has the output's size and shows the whole window over
        the output, pixel for pixel, `reference` (the client area floating) at the top-left."""
        self.wait_for_size(varlo, what, tuple(side // self.SCALE for side in self.mutter.output_size))
        mismatch = "nothing captured yet"

        def shown():
            nonlocal mismatch
            mismatch = self.mutter.full_screen_mismatch(reference, POINTER_AREA_SIZE * self.SCALE)
            return mismatch is None
        try:
            varlo.wait_until(shown, f"{what}: the design over the whole output")
        except AssertionError as error:
            raise AssertionError(f"{error}: {mismatch}; {varlo.surface()}") from None

    def wait_for_normal(self, varlo, what):
        """Waits until the window has its own size again, in the toolkit's frame, with its
        blank view somewhere on the output."""
        frame = (weston.FRAME_LEFT + harness.CLIENT_SIZE[0] + weston.FRAME_RIGHT,
                 weston.FRAME_TOP + harness.CLIENT_SIZE[1] + weston.FRAME_BOTTOM)
        self.wait_for_size(varlo, what, frame, configured=False)  # mutter configures its own idea of it
        varlo.wait_until(varlo.find_blank_view, f"{what}: the blank view")

    def test_full_screen_covers_the_output_from_floating_and_from_maximized(self):
        varlo = self.start()
        self.park_pointer()
        reference = self.mutter.grab(*varlo.origin, *(side * self.SCALE for side in harness.CLIENT_SIZE))

        self.mutter.press(FULL_SCREEN_KEY)
        self.wait_for_full_screen(varlo, reference, "full screen from floating")
        self.mutter.press(FULL_SCREEN_KEY)
        self.wait_for_normal(varlo, "floating again")

        configured = self.press_for_new_size(varlo, MAXIMIZE_KEY)
        self.assertTrue(all(c > s for c, s in zip(configured, harness.CLIENT_SIZE)), f"maximized at {configured}")
        self.wait_for_size(varlo, "maximized", configured)
        self.mutter.press(FULL_SCREEN_KEY)
        self.wait_for_full_screen(varlo, reference, "full screen from maximized")
        # Whatever size mutter gives the maximized window back (mutter 43 configures its
        # floating size, still maximized), the surface takes it.
        self.wait_for_size(varlo, "maximized again", self.press_for_new_size(varlo, FULL_SCREEN_KEY))
        self.mutter.press(MAXIMIZE_KEY)
        self.wait_for_normal(varlo, "floating at last")

        varlo.process.terminate()  # mutter has no close binding of the test's own
        varlo.finish()  # nothing printed on stderr besides the protocol log


class FullScreenAtScale1(FullScreenAtScale2):
    SCALE = 1


if __name__ == "__main__":
    unittest.main()
