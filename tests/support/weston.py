"""Drives the real program on weston, where Qt draws the title bar itself: weston's X11
back end runs as a window inside a private Xvfb server, xdotool sends X input to that
window (weston turns it into Wayland input), and python3-xlib reads its pixels."""

import os
import subprocess
import time

from Xlib import X, display as xdisplay

import harness

OUTPUT_SIZE = (800, 600)  # weston's output, the size of its X window at the root's origin
OUTSIDE = (1000, 740)  # a point of the X screen outside weston's window
BLACK = 0x000000  # the output before the desktop shell has drawn

# Qt's title bar (the bradient decoration of Qt 6.4): margins around the client area, and
# its boxes as 18 x 18 squares from the right edge of the frame (8 px margin, 5 px apart).
FRAME_LEFT, FRAME_TOP, FRAME_RIGHT, FRAME_BOTTOM = 3, 30, 3, 3
BOX_SIZE, BOX_SPACING, BOXES_RIGHT_MARGIN = 18, 5, 8
CLOSE_BOX, MAXIMIZE_BOX, MINIMIZE_BOX = 0, 1, 2

# The desktop shell fades its background and panel in from black after start-up, a change
# at every repaint; the kiosk shell leaves the output black. A shell has drawn once the
# output has stayed the same this long (s), and not black under the desktop shell.
DESKTOP_SHELL = "desktop-shell.so"
SHELL_QUIET_SECONDS = 0.5
# The square right of and below the pointer's hot spot where weston draws the cursor.
CURSOR_SIZE = 16
PANEL_HEIGHT = 32  # the desktop shell's panel along the top of the output, with a clock
# Weston keeps drawing the cursor where the pointer left its window, in whatever shape the
# surface there asks for. park_pointer leaves it over the middle of the panel, away from
# any window's frame, where it covers at most this rectangle (x, y, width, height).
POINTER_PARK = (OUTPUT_SIZE[0] // 2, PANEL_HEIGHT // 2)
CURSOR_AREA = (POINTER_PARK[0] - 16, POINTER_PARK[1] - 16, 48, 48)

# The desktop shell's key bindings (xdotool names): each toggles the focused window's state.
MAXIMIZE_KEY = "super+shift+m"
FULL_SCREEN_KEY = "super+shift+f"


def version():
    """The installed weston's version as numbers, (14, 0, 2) for "weston 14.0.2"."""
    said = subprocess.run(["weston", "--version"], capture_output=True, text=True, check=True, timeout=30).stdout
    return tuple(int(part) for part in said.split()[-1].split("."))


class Weston:
    """A private Xvfb with weston's X11 back end in it, and a Wayland socket of its own.
    `shell` is weston's shell module: the desktop shell, or the kiosk shell, which shows
    every window full screen."""

    def __init__(self, shell=DESKTOP_SHELL):
        self.xvfb = harness.Xvfb()
        self.runtime = harness.private_runtime_dir("varlo-weston-")
        self.log_path = os.path.join(self.runtime, "weston.log")
        self.socket_name = "wayland-varlo"
        env = dict(self.xvfb.env, XDG_RUNTIME_DIR=self.runtime)
        command = ["weston", "--backend=x11-backend.so", "--use-pixman", f"--width={OUTPUT_SIZE[0]}",
                   f"--height={OUTPUT_SIZE[1]}", "--idle-time=0", f"--socket={self.socket_name}",
                   f"--shell={shell}", f"--log={self.log_path}"]
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.display = None
        try:
            self.socket = os.path.join(self.runtime, self.socket_name)
            self.display = xdisplay.Display(self.xvfb.name)
            deadline = time.monotonic() + 15
            self.window = None
            while self.window is None or not os.path.exists(self.socket):
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("weston did not start:\n" + self.log())
                time.sleep(0.05)
                self.window = self._find_window()
            shown = harness.Still(lambda: self.grab(0, 0, *OUTPUT_SIZE), SHELL_QUIET_SECONDS)
            centre = (OUTPUT_SIZE[0] // 2, OUTPUT_SIZE[1] // 2)
            harness.wait_for(lambda: shown() and (shell != DESKTOP_SHELL or shown.value[centre[1]][centre[0]] != BLACK),
                             "the shell to be drawn")
            # weston follows the X pointer only once it has entered its window, and Xvfb
            # starts with the pointer already inside.
            self.leave()
        except BaseException:
            self.stop()
            raise

    def _find_window(self):
        for child in self.display.screen().root.query_tree().children:
            wm_class = child.get_wm_class()
            if wm_class and wm_class[1] == "Weston Compositor":
                return child
        return None

    def log(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.xvfb.env, check=True, timeout=60,
                              capture_output=True, text=True).stdout

    def grab(self, x, y, width, height):
        """Rows of 0xRRGGBB pixels of a rectangle of weston's output."""
        image = self.window.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        return harness.rgb_rows(image.data, width, height)

    def move(self, x, y):
        """Moves the pointer to a point of the output, and returns once weston has drawn the
        cursor there: a click sent before weston has taken the move lands where it last
        saw the pointer."""
        if (x, y) == self.pointer:
            return
        width, height = (min(CURSOR_SIZE, side - c) for c, side in zip((x, y), OUTPUT_SIZE))
        before = self.grab(x, y, width, height)
        self.xdotool("mousemove", str(x), str(y))
        self.pointer = (x, y)
        harness.wait_for(lambda: self.grab(x, y, width, height) != before, f"weston to draw the pointer at {x}, {y}")

    def leave(self):
        """Takes the pointer off weston's window: it follows the pointer again once it has
        come back in, and keeps drawing the cursor where it left."""
        self.xdotool("mousemove", *map(str, OUTSIDE))
        self.pointer = OUTSIDE

    def click(self, x, y, repeat=1):
        self.move(x, y)
        self.xdotool("click", "--repeat", str(repeat), "--delay", "80", "1")

    def park_pointer(self):
        """Takes the pointer off the output by way of POINTER_PARK, keeping the keyboard
        on weston's window, so the compositor's key bindings still reach it."""
        self.move(*POINTER_PARK)
        self.leave()
        self.xdotool("windowfocus", "--sync", str(self.window.id))

    def stop(self):
        if self.display is not None:
            self.display.close()
            self.display = None
        harness.stop_server(self.process, self.runtime)
        self.xvfb.stop()


def find_white_view(rows, scale=1):
    """The top-left corner of the only all-white view-sized rectangle framed by non-white
    pixels, or None: the program's blank view before Start, drawn at a whole `scale`."""
    width, height = (side * scale for side in harness.VIEW_SIZE)
    for y in range(1, len(rows) - height):
        row = rows[y]
        x = 1
        while x < len(row) - width:
            if row[x] == harness.WHITE and row[x - 1] != harness.WHITE:
                if (all(p == harness.WHITE for p in row[x:x + width]) and row[x + width] != harness.WHITE
                        and rows[y - 1][x] != harness.WHITE
                        and all(rows[y + dy][x] == harness.WHITE for dy in range(height))
                        and rows[y + height][x] != harness.WHITE):
                    return x, y
            x += 1
    return None


class Varlo(harness.Program):
    """The program in a window of its own on weston, started from `cwd`. Weston places a
    new window anywhere on its output: the window is found by its blank view."""

    def __init__(self, weston, cwd, extra_env=None):
        self.weston = weston
        runtime = harness.private_runtime_dir("varlo-xdg-")
        env = dict(os.environ, QT_QPA_PLATFORM="wayland", XDG_RUNTIME_DIR=runtime,
                   WAYLAND_DISPLAY=weston.socket, **(extra_env or {}))
        env.pop("DISPLAY", None)
        env.pop("QT_SCALE_FACTOR", None)
        self.origin = None
        try:
            super().__init__([harness.VARLO], cwd, env, runtime)
            self.wait_until(self.find_blank_view, "the window's blank view")
        except BaseException:
            self.kill()
            raise

    def find_blank_view(self):
        """Takes the window to be where its blank view shows; False if it shows nowhere."""
        corner = find_white_view(self.weston.grab(0, 0, *OUTPUT_SIZE))
        if corner is None:
            return False
        self.origin = (corner[0] - harness.VIEW_ORIGIN[0], corner[1] - harness.VIEW_ORIGIN[1])
        return True

    def find_view(self, view):
        """Takes the window to be where the view shows `view` (rows of pixels) exactly;
        False if it shows nowhere on the output."""
        corner = harness.find_picture(self.weston.grab(0, 0, *OUTPUT_SIZE), view)
        if corner is None:
            return False
        self.origin = (corner[0] - harness.VIEW_ORIGIN[0], corner[1] - harness.VIEW_ORIGIN[1])
        return True

    def point(self, point):
        """A point of the client area in weston's output."""
        return self.origin[0] + point[0], self.origin[1] + point[1]

    def click(self, point, repeat=1):
        self.weston.click(*self.point(point), repeat=repeat)

    def hover(self, point):
        self.weston.move(*self.point(point))

    def box(self, index, client_width=harness.CLIENT_SIZE[0]):
        """The centre of a box of Qt's title bar, in client-area coordinates."""
        frame_width = FRAME_LEFT + client_width + FRAME_RIGHT
        left = frame_width - BOXES_RIGHT_MARGIN - (index + 1) * BOX_SIZE - index * BOX_SPACING
        return left + BOX_SIZE // 2 - FRAME_LEFT, (FRAME_TOP - BOX_SIZE) // 2 + BOX_SIZE // 2 - FRAME_TOP

    def capture(self, x, y, width, height):
        return self.weston.grab(self.origin[0] + x, self.origin[1] + y, width, height)

    def view(self):
        return self.capture(*harness.VIEW_ORIGIN, *harness.VIEW_SIZE)


class WestonTest(harness.SessionTest):
    """Each test gets its own Xvfb and weston with SHELL."""

    SHELL = DESKTOP_SHELL
    TOOLS = ("weston",)

    def open_session(self):
        self.weston = Weston(self.SHELL)
        return self.weston

    def start_program(self, cwd, extra_env):
        return Varlo(self.weston, cwd, extra_env)
