"""The real program on weston, maximized and made full screen by the compositor's own key
bindings while the loop runs. Each state is taken the first time and shows the design
exactly: at its size in the normal state, at the top-left of a surface of the configured
size when maximized or full screen, the rest the window's background; the character walks
in each. No order of maximize, full screen, restore and close ends the program with a
protocol error."""

import functools
import unittest

import harness
import weston
from weston import FULL_SCREEN_KEY, MAXIMIZE_KEY

MAXIMIZED, FULL_SCREEN = "maximized", "full screen"
KEY_STATE = {MAXIMIZE_KEY: MAXIMIZED, FULL_SCREEN_KEY: FULL_SCREEN}
FACING_RIGHT, FACING_LEFT = 1, 3
WALK_SECONDS = 0.3
BLACK = 0x000000
OUTPUT_WIDTH, OUTPUT_HEIGHT = weston.OUTPUT_SIZE
# What the shell configures for a maximized window: the output below its panel.
MAXIMIZED_SIZE = (OUTPUT_WIDTH, OUTPUT_HEIGHT - weston.PANEL_HEIGHT)

# Orders of the shell's keys, each pressed after Start in a program of its own, which is
# then closed through its title bar. Not among them: taking the maximized state away from
# a full-screen window, for which weston 10 configures a full-screen size of 0 x 0, which
# no surface can keep to.
ORDERS = [
    (MAXIMIZE_KEY,),  # closed while maximized
    # Weston 10: maximized under full screen, closed maximized. Weston 14: the maximize
    # key leaves the full-screen window as it is, closed at its size.
    (FULL_SCREEN_KEY, MAXIMIZE_KEY, FULL_SCREEN_KEY),
    (MAXIMIZE_KEY, FULL_SCREEN_KEY, FULL_SCREEN_KEY, MAXIMIZE_KEY),  # full screen over maximized
    (FULL_SCREEN_KEY, FULL_SCREEN_KEY, MAXIMIZE_KEY, MAXIMIZE_KEY),  # each restored at once
]


@functools.cache
def maximizes_full_screen():
    """Whether the shell's maximize key maximizes a full-screen window, under its full-screen
    state: weston 10 does; weston 14 leaves a full-screen window's maximized state alone."""
    return weston.version() < (14,)


def after_key(states, key):
    """The states the shell gives the window when one of its keys is pressed in `states`."""
    if key == MAXIMIZE_KEY and FULL_SCREEN in states and not maximizes_full_screen():
        return states
    return states ^ {KEY_STATE[key]}


def centred(size):
    return (OUTPUT_WIDTH - size[0]) // 2, (OUTPUT_HEIGHT - size[1]) // 2


def client_area(states, last_key):
    """The client area's top-left corner on the output and its size in `states` (not the
    normal state), reached by `last_key`."""
    if states == {FULL_SCREEN}:
        # The surface covers the output, without a title bar.
        return (0, 0), weston.OUTPUT_SIZE
    if states == {MAXIMIZED}:
        # Below the panel, within the title bar and frame the toolkit draws.
        top = weston.PANEL_HEIGHT + weston.FRAME_TOP
        return (weston.FRAME_LEFT, top), (OUTPUT_WIDTH - weston.FRAME_LEFT - weston.FRAME_RIGHT,
                                          OUTPUT_HEIGHT - top - weston.FRAME_BOTTOM)
    # Both: maximized, the surface has exactly the configured size (the output's when it
    # went full screen last, the maximized size when it was maximized last), without a
    # title bar, and the compositor centres it.
    size = weston.OUTPUT_SIZE if last_key == FULL_SCREEN_KEY else MAXIMIZED_SIZE
    return centred(size), size


class CompositorKeys(weston.WestonTest):
    def setUp(self):
        super().setUp()
        self.scene = harness.Scene()

    def start_running(self):
        """The program, Start clicked and the first frame shown, the pointer parked and
        the client area's picture kept."""
        varlo = self.start()
        varlo.click(harness.START_BUTTON)  # the click also gives the window the keyboard
        self.weston.park_pointer()
        varlo.wait_until(lambda: varlo.view() == self.scene.expected(0, 0, 0, 0), "the first frame")
        self.picture = harness.WindowPicture(varlo.capture(0, 0, *harness.CLIENT_SIZE))
        return varlo

    def mismatch(self, varlo, states, last_key, player):
        """None if the output shows the window in `states` as it must, with the player's
        frame in the view; else where it does not."""
        view = self.scene.expected(*player)
        shown = self.weston.grab(0, 0, *weston.OUTPUT_SIZE)
        background = self.picture.background
        cursor_left, cursor_top, cursor_width, cursor_height = weston.CURSOR_AREA
        if not states:
            # At its size, wherever the shell put it back: the view shows somewhere, and
            # neither the column right of its frame nor the row below is all window.
            if not varlo.find_view(view):
                return "the view shows nowhere"
            (left, top), (width, height) = varlo.origin, harness.CLIENT_SIZE
            right, bottom = left + width + weston.FRAME_RIGHT, top + height + weston.FRAME_BOTTOM
            if all(shown[y][right] == background for y in range(top, top + height)) or all(
                    p == background for p in shown[bottom][left:left + width]):
                return "the window reaches beyond its design's size"
        else:
            (left, top), (width, height) = client_area(states, last_key)
            varlo.origin = (left, top)
            if FULL_SCREEN in states:
                outside = [p for y, row in enumerate(shown) for x, p in enumerate(row)
                           if not (left <= x < left + width and top <= y < top + height)
                           and not (cursor_left <= x < cursor_left + cursor_width
                                    and cursor_top <= y < cursor_top + cursor_height)]
                if outside.count(BLACK) != len(outside):
                    return "something besides the window on the full-screen output"
        client = [row[left:left + width] for row in shown[top:top + height]]
        return self.picture.mismatch(client, view, (cursor_left - left, cursor_top - top, cursor_width, cursor_height))

    def press(self, varlo, key, states, player):
        """Presses one of the shell's keys; returns the states that follow, once the
        window shows the design in them."""
        states = after_key(states, key)
        self.weston.xdotool(*harness.tap(key))
        mismatch = None

        def shown():
            nonlocal mismatch
            mismatch = self.mismatch(varlo, states, key, player)
            return mismatch is None
        try:
            varlo.wait_until(shown, f"{key}: the design, exact, {', '.join(sorted(states)) or 'at its size'}")
        except AssertionError as error:
            raise AssertionError(f"{error}: {mismatch}") from None
        return states

    def close(self, varlo, states):
        """Closes the window through the close box of its title bar (normal or maximized):
        the box is found only where the frame of that size has it."""
        width = client_area(states, None)[1][0] if states else harness.CLIENT_SIZE[0]
        varlo.click(varlo.box(weston.CLOSE_BOX, width))
        self.assertEqual(varlo.finish(), 0)  # finish() also fails on anything printed on stderr

    def test_full_screen_and_maximize_from_the_shell_keys_show_the_design_and_the_character_walks(self):
        varlo = self.start_running()
        player, states = (0, 0, 0, 0), set()
        keys = [FULL_SCREEN_KEY, FULL_SCREEN_KEY, MAXIMIZE_KEY, FULL_SCREEN_KEY, FULL_SCREEN_KEY, MAXIMIZE_KEY]
        for index, key in enumerate(keys):
            states = self.press(varlo, key, states, player)
            arrow, facing = ("Right", FACING_RIGHT) if index % 2 == 0 else ("Left", FACING_LEFT)
            self.weston.xdotool("keydown", arrow, "sleep", str(WALK_SECONDS), "keyup", arrow)
            before = player
            player = varlo.wait_until_still(lambda: self.scene.find_player(varlo.view()),
                                            f"after {key}: the character to walk ({arrow}) and stand",
                                            moved_from=before)
            self.assertTrue(player is not None and player[1:] == (before[1], 0, facing) and player[0] != before[0],
                            f"after {key}: the character walked ({arrow}), the view exact: {player}, was {before}")
            self.assertIsNone(self.mismatch(varlo, states, key, player), f"after {key}, having walked")
        self.assertEqual(states, set())
        self.close(varlo, states)

    def test_paused_the_whole_window_is_shown_again_in_each_state(self):
        # No frame is drawn while paused: what the window shows after a change of state
        # is only what it paints itself.
        varlo = self.start_running()
        varlo.click(harness.PAUSE_BUTTON)
        self.weston.park_pointer()
        self.picture = harness.WindowPicture(varlo.capture(0, 0, *harness.CLIENT_SIZE))  # Start enabled
        states = set()
        for key in [FULL_SCREEN_KEY, MAXIMIZE_KEY, FULL_SCREEN_KEY, MAXIMIZE_KEY]:
            states = self.press(varlo, key, states, (0, 0, 0, 0))
        self.close(varlo, states)

    def test_no_order_of_states_and_close_ends_in_a_protocol_error(self):
        for order in ORDERS:
            with self.subTest(order=order):
                varlo = self.start_running()
                try:
                    states = set()
                    for key in order:
                        states = self.press(varlo, key, states, (0, 0, 0, 0))
                    self.close(varlo, states)
                finally:
                    varlo.kill()  # a window a failed order left open would cover the next one's


if __name__ == "__main__":
    unittest.main()
