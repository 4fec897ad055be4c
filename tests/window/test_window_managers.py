"""The real program under real X11 window managers, told to maximize the window, make it
full screen, tile it and restore it through their own key bindings and through wmctrl.
After each step the whole client area shows the design's content at its top-left exactly
(the view included), nothing but the window's background elsewhere, and the character
still walks. A manager that honours the fixed size keeps it; the others enlarge the
window, and restoring gives the design's size back."""

import unittest

import harness
import window_managers as wm
from window_managers import FULL_SCREEN, FULL_SCREEN_KEY, MAXIMIZED, MAXIMIZE_KEY, TILING_KEY

DESIGN, LARGER = "the design's size", "larger"
FACING_RIGHT, FACING_LEFT = 1, 3
WALK_SECONDS = 0.3

# Per manager (i3's in i3_steps), its steps in order: how the step is taken (a key binding
# or a wmctrl state change), then the states the manager reports and the window's size
# afterwards.
STEPS = {
    # Honours the fixed size: maximizing does nothing, full screen keeps the size.
    "openbox": [
        (("key", MAXIMIZE_KEY), set(), DESIGN),
        (("key", FULL_SCREEN_KEY), {FULL_SCREEN}, DESIGN),
        (("key", FULL_SCREEN_KEY), set(), DESIGN),
        (("wmctrl", "add,maximized_vert,maximized_horz"), set(), DESIGN),
        (("wmctrl", "add,fullscreen"), {FULL_SCREEN}, DESIGN),
        (("wmctrl", "remove,fullscreen"), set(), DESIGN),
    ],
    "fluxbox": [
        (("key", MAXIMIZE_KEY), {MAXIMIZED}, LARGER),
        (("key", MAXIMIZE_KEY), set(), DESIGN),
        (("key", FULL_SCREEN_KEY), {FULL_SCREEN}, LARGER),
        (("key", FULL_SCREEN_KEY), set(), DESIGN),
        (("wmctrl", "add,maximized_vert,maximized_horz"), {MAXIMIZED}, LARGER),
        (("wmctrl", "remove,maximized_vert,maximized_horz"), set(), DESIGN),
        (("wmctrl", "add,fullscreen"), {FULL_SCREEN}, LARGER),
        (("wmctrl", "remove,fullscreen"), set(), DESIGN),
    ],
}


def i3_steps():
    """i3's steps, as STEPS gives the others'. It floats a fixed-size window; tiling and full
    screen enlarge it. From 4.24 on it also marks a window that fills its workspace, tiled
    alone there or full screen, as maximized both ways; 4.22 does not."""
    filling = {MAXIMIZED} if wm.i3_version() >= (4, 24) else set()
    return [
        (("key", TILING_KEY), filling, LARGER),
        (("key", TILING_KEY), set(), DESIGN),
        (("key", FULL_SCREEN_KEY), {FULL_SCREEN} | filling, LARGER),
        (("key", FULL_SCREEN_KEY), set(), DESIGN),
        (("wmctrl", "add,fullscreen"), {FULL_SCREEN} | filling, LARGER),
        (("wmctrl", "remove,fullscreen"), set(), DESIGN),
    ]


class WindowManagerTest(harness.SessionTest):
    """Each test gets a private Xvfb managed by MANAGER."""

    MANAGER = None

    def open_session(self):
        self.server = wm.WindowManagerSession(self.MANAGER)
        return self.server

    def start_program(self, cwd, extra_env):
        return harness.Varlo(self.server, cwd, extra_env)


class WindowStates:
    """The manager's steps, each followed by the checks."""

    def steps(self):
        return STEPS[self.MANAGER]

    def size_is(self, varlo, size):
        width, height = varlo.size()
        if size == DESIGN:
            return (width, height) == harness.CLIENT_SIZE
        return width >= harness.CLIENT_SIZE[0] and height >= harness.CLIENT_SIZE[1] and (
            (width, height) != harness.CLIENT_SIZE)

    def wait_for_picture(self, varlo, picture, player, step):
        """Waits until the whole client area shows the design with the player's frame."""
        mismatch = None

        def shown():
            nonlocal mismatch
            mismatch = picture.mismatch(varlo.capture(0, 0, *varlo.size()), self.scene.expected(*player))
            return mismatch is None
        try:
            varlo.wait_until(shown, f"{step}: the design at the top-left and the background elsewhere")
        except AssertionError as error:
            raise AssertionError(f"{error}: {mismatch}") from None

    def walk(self, varlo, key, facing, before, step):
        """Holds an arrow key and returns where the character stands afterwards, facing
        that way, at another place on the same row."""
        varlo.xdotool("keydown", key, "sleep", str(WALK_SECONDS), "keyup", key)
        found = varlo.wait_until_still(lambda: self.scene.find_player(varlo.view()),
                                       f"{step}: the character to walk ({key}) and stand", moved_from=before)
        self.assertTrue(found is not None and found[1:] == (before[1], 0, facing) and found[0] != before[0],
                        f"{step}: the character walked ({key}) and stands, the view exact: "
                        f"(x, y, frame, facing) {found}, was {before}")
        return found

    def test_every_state_shows_the_design_at_the_top_left_and_the_character_walks(self):
        self.scene = harness.Scene()
        varlo = self.start()
        varlo.click(harness.START_BUTTON)  # the click also gives the window the keyboard
        player = (0, 0, 0, 0)
        varlo.wait_until(lambda: self.scene.find_player(varlo.view()) == player, "the first frame")
        # Away from every control, also when the window covers the whole screen.
        screen = varlo.display.screen()
        varlo.xdotool("mousemove", str(screen.width_in_pixels - 1), str(screen.height_in_pixels - 1))
        picture = harness.WindowPicture(varlo.capture(0, 0, *harness.CLIENT_SIZE))
        self.server.watch_keyboard(self.server.display.create_resource_object("window", varlo.window_id))

        for index, ((how, what), states, size) in enumerate(self.steps()):
            step = f"after {how} {what}"
            if how == "key":
                varlo.xdotool(*harness.tap(what))
            else:
                self.server.wmctrl(varlo.window_id, what)
            varlo.wait_until(lambda: self.server.states(varlo.window) == states and self.size_is(varlo, size),
                             f"{step}: {', '.join(states) or 'no state'} at {size}")
            self.wait_for_picture(varlo, picture, player, step)
            varlo.wait_until(self.server.holds_keyboard, f"{step}: the window to have the keyboard")
            key, facing = ("Right", FACING_RIGHT) if index % 2 == 0 else ("Left", FACING_LEFT)
            player = self.walk(varlo, key, facing, player, step)
            self.assertIsNone(picture.mismatch(varlo.capture(0, 0, *varlo.size()), self.scene.expected(*player)),
                              f"{step}: the whole client area after the walk")

        varlo.close()
        self.assertEqual(varlo.finish(), 0)  # finish() also fails on anything printed on stderr


class Openbox(WindowStates, WindowManagerTest):
    MANAGER = "openbox"
    TOOLS = ("openbox", "xdotool", "wmctrl")


class Fluxbox(WindowStates, WindowManagerTest):
    MANAGER = "fluxbox"
    TOOLS = ("fluxbox", "xdotool", "wmctrl")


class I3(WindowStates, WindowManagerTest):
    MANAGER = "i3"
    TOOLS = ("i3", "xdotool", "wmctrl")

    def steps(self):
        return i3_steps()


if __name__ == "__main__":
    unittest.main()
