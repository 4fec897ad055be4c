"""The real program on KWin (KDE Plasma's compositor), which draws the title bar itself
with its default Breeze decoration. The title bar keeps its close box, before and after
full screen, and that box closes the program; KWin's maximize key leaves the fixed-size
window as it is (KWin offers no maximize box then, which would push the close box out of
a title bar this narrow); full screen covers the output with the design at its top-left."""

import unittest

import harness
import nested
from nested import FULL_SCREEN_KEY, MAXIMIZE_KEY

BACKGROUND = 0x000000  # KWin's output where no window is (no desktop shell runs)
CORNER = 4  # pixels of the title bar's rounded corners, each way


def ink(colour, background):
    """Whether a pixel of the title bar is part of a glyph drawn on it: far from its colour."""
    return max(abs((colour >> s & 0xFF) - (background >> s & 0xFF)) for s in (0, 8, 16)) > 0x40


class TitleBar(harness.SessionTest):
    TOOLS = ("kwin_wayland", "dbus-daemon", "xdotool")

    def open_session(self):
        self.kwin = nested.KWin()
        return self.kwin

    def start_program(self, cwd, extra_env):
        return nested.Varlo(self.kwin, cwd, extra_env)

    def last_box(self, varlo):
        """The centre of the rightmost box of the window's title bar (output pixels): the
        middle of the rightmost glyph drawn on the bar, whose top is where the frame
        starts above the client area."""
        left, top = varlo.origin
        width = harness.CLIENT_SIZE[0]
        column = self.kwin.grab(left + width // 2, 0, 1, top)
        bar_top = top
        while bar_top > 0 and column[bar_top - 1][0] != BACKGROUND:
            bar_top -= 1
        self.assertLess(bar_top + CORNER, top, "a title bar above the client area")
        # Below and within the frame's rounded corners.
        rows = self.kwin.grab(left, bar_top + CORNER, width, top - bar_top - CORNER)
        colour = rows[len(rows) // 2][0]
        ink_columns = [x for x in range(CORNER, width - CORNER) if any(ink(row[x], colour) for row in rows)]
        self.assertTrue(ink_columns, "boxes and a caption on the title bar")
        right = ink_columns[-1]
        glyph_left = right
        while glyph_left - 1 in ink_columns:
            glyph_left -= 1
        ink_rows = [y for y, row in enumerate(rows) if any(ink(p, colour) for p in row[glyph_left:right + 1])]
        return left + (glyph_left + right) // 2, bar_top + CORNER + (ink_rows[0] + ink_rows[-1]) // 2

    def test_close_box_closes_after_maximize_and_full_screen(self):
        varlo = self.start()
        reference = self.kwin.grab(*varlo.origin, *harness.CLIENT_SIZE)
        configures = len(varlo.surface().configured)

        # KWin's maximize key, then its full-screen key: KWin handles them in order, so a
        # maximized size would come before the full-screen one.
        self.kwin.press(MAXIMIZE_KEY)
        self.kwin.press(FULL_SCREEN_KEY)
        mismatch = "nothing captured yet"

        def full_screen():
            nonlocal mismatch
            mismatch = self.kwin.full_screen_mismatch(reference)
            return mismatch is None
        try:
            varlo.wait_until(full_screen, "full screen: the design over the whole output")
        except AssertionError as error:
            raise AssertionError(f"{error}: {mismatch}") from None
        sizes = [s for s in varlo.surface().configured[configures:] if s != (0, 0)]
        self.assertEqual(set(sizes) - {harness.CLIENT_SIZE}, {self.kwin.output_size},
                         "no size but the output's configured after the maximize key")

        self.kwin.press(FULL_SCREEN_KEY)
        varlo.wait_until(lambda: varlo.find_blank_view() and varlo.surface().geometry == (0, 0, *harness.CLIENT_SIZE),
                         "the window at its size again")
        box = self.last_box(varlo)
        before = self.kwin.grab(box[0] - 4, box[1] - 4, 9, 9)
        self.kwin.point_at(*box)
        # Breeze lights a box under the pointer: KWin has taken the move.
        varlo.wait_until(lambda: self.kwin.grab(box[0] - 4, box[1] - 4, 9, 9) != before, "the box to light up")
        self.kwin.xdotool("click", "1")
        self.assertEqual(varlo.finish(), 0)  # finish() also fails on anything printed on stderr


if __name__ == "__main__":
    unittest.main()
