"""Wayland compositors of the big desktops, each run as a window of its X11 back end inside
a private Xvfb, with a session bus of its own: mutter (GNOME), which leaves the title bar
to the program, and KWin (KDE Plasma), which draws it. The test reads the output's pixels
from that window (python3-xlib) and sends it X input (xdotool), which the compositor turns
into Wayland input."""

import collections
import os
import re
import shutil
import subprocess

from Xlib import X, display as xdisplay

import harness
import weston

# The compositors' key bindings the tests configure (xdotool names), on keys neither binds
# by default, so a configuration the compositor did not read fails the test.
FULL_SCREEN_KEY = "super+shift+f"
MAXIMIZE_KEY = "super+shift+m"

SOCKET_NAME = "wayland-varlo"


class NestedCompositor:
    """A private Xvfb with the compositor's output in a window of it at the root's origin,
    `output_size` physical pixels, and a session bus; the compositor's Wayland socket is
    SOCKET_NAME in `runtime`, which is also its home and configuration folder."""

    def __init__(self, output_size):
        self.output_size = output_size
        self.xvfb = harness.Xvfb(f"{output_size[0] + 100}x{output_size[1] + 100}x24")
        self.runtime = harness.private_runtime_dir("varlo-desktop-")
        self.log_path = os.path.join(self.runtime, "compositor.log")
        self.socket = os.path.join(self.runtime, SOCKET_NAME)
        self.processes = []
        self.display = None
        self.window = None

    def start(self, command, extra_env, title):
        """Starts the session bus, then the compositor, and waits for its output window
        (named starting with `title`) to be shown at the output's size, and its socket."""
        bus = os.path.join(self.runtime, "bus")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.runtime,
               "XDG_RUNTIME_DIR": self.runtime, "XDG_CONFIG_HOME": self.config_path(""),
               "DISPLAY": self.xvfb.name, "DBUS_SESSION_BUS_ADDRESS": f"unix:path={bus}"}
        self._spawn(["dbus-daemon", "--session", "--nofork", f"--address=unix:path={bus}"], env)
        harness.wait_for(lambda: os.path.exists(bus), "the session bus")
        compositor = self._spawn(command, dict(env, **extra_env))
        self.display = xdisplay.Display(self.xvfb.name)

        def started():
            if compositor.poll() is not None:
                raise RuntimeError(f"{command[0]} ended:\n{self.log()}")
            self.window = self.window or self._find_window(title)
            return (self.window is not None and os.path.exists(self.socket)
                    and self.window.get_attributes().map_state == X.IsViewable
                    and (self.window.get_geometry().width, self.window.get_geometry().height) == self.output_size)
        harness.wait_for(started, f"{command[0]} to start")

    def _spawn(self, command, env):
        with open(self.log_path, "ab") as log:
            process = subprocess.Popen(command, env=env, cwd=self.runtime, stdin=subprocess.DEVNULL,
                                       stdout=log, stderr=log)
        self.processes.append(process)
        return process

    def _find_window(self, title):
        net_wm_name = self.display.intern_atom("_NET_WM_NAME")
        for child in self.display.screen().root.query_tree().children:
            name = child.get_full_property(net_wm_name, 0)
            if name is not None and bytes(name.value).decode(errors="replace").startswith(title):
                return child
        return None

    def config_path(self, name):
        """Where the compositor reads its configuration file `name`."""
        return os.path.join(self.runtime, "config", name)

    def write_config(self, name, text):
        path = self.config_path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)

    def log(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def grab(self, x, y, width, height):
        """Rows of 0xRRGGBB pixels of a rectangle of the output, physical pixels."""
        image = self.window.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        return harness.rgb_rows(image.data, width, height)

    def full_screen_mismatch(self, reference, pointer=0):
        """None if the output shows a window over all of it, pixel for pixel: `reference`
        (rows of output pixels, the client area at its size) at the top-left and the
        window's plain background (its top-left colour) elsewhere; else the first place
        where it does not. The square of `pointer` pixels at the output's bottom-right
        corner, where the compositor draws a parked pointer, is left out."""
        width, height = self.output_size
        background = reference[0][0]
        for y, row in enumerate(self.grab(0, 0, width, height)):
            expected = reference[y] if y < len(reference) else []
            expected = expected + [background] * (width - len(expected))
            if y >= height - pointer:
                row = row[:width - pointer] + expected[width - pointer:]
            if row != expected:
                x = next(x for x in range(width) if row[x] != expected[x])
                return f"output pixel ({x}, {y}) is {row[x]:06x}, not {expected[x]:06x}"
        return None

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.xvfb.env, check=True, timeout=60,
                              capture_output=True, text=True).stdout

    def point_at(self, x, y):
        """Moves the pointer to a point of the output (physical pixels) by way of a point
        outside it: the compositor follows the X pointer once it has come into its window,
        and Xvfb starts with the pointer already inside."""
        self.xdotool("mousemove", str(self.output_size[0] + 50), str(self.output_size[1] + 50))
        self.xdotool("mousemove", str(x), str(y))

    def press(self, keys):
        """Presses a binding ("super+shift+f") with the keyboard on the output's window."""
        self.xdotool("windowfocus", "--sync", str(self.window.id))
        self.xdotool(*harness.tap(keys))

    def stop(self):
        if self.display is not None:
            self.display.close()
            self.display = None
        for process in reversed(self.processes):
            harness.stop_process(process)
        shutil.rmtree(self.runtime, ignore_errors=True)
        self.xvfb.stop()


class Mutter(NestedCompositor):
    """mutter's nested back end: one output of `output_size` physical pixels at a whole
    `scale`, its key bindings from a GSettings key file of the test's own."""

    def __init__(self, output_size=(1600, 1200), scale=2):
        super().__init__(output_size)
        self.scale = scale
        try:
            self.write_config("glib-2.0/settings/keyfile",
                              "[org/gnome/desktop/wm/keybindings]\n"
                              f"toggle-fullscreen=['{gsettings_accelerator(FULL_SCREEN_KEY)}']\n"
                              f"toggle-maximized=['{gsettings_accelerator(MAXIMIZE_KEY)}']\n")
            self.start(["mutter", "--wayland", "--nested", "--no-x11", f"--wayland-display={SOCKET_NAME}"],
                       {"GSETTINGS_BACKEND": "keyfile",
                        "MUTTER_DEBUG_DUMMY_MODE_SPECS": "x".join(map(str, output_size)),
                        "MUTTER_DEBUG_DUMMY_MONITOR_SCALES": str(scale)}, "mutter")
        except BaseException:
            self.stop()
            raise


def gsettings_accelerator(keys):
    """A binding in xdotool's names ("super+shift+f") as GSettings writes it ("<Super><Shift>f")."""
    *modifiers, key = keys.split("+")
    return "".join(f"<{m.capitalize()}>" for m in modifiers) + key


class KWin(NestedCompositor):
    """KWin's windowed X11 back end, drawing with QPainter, with the default Breeze title bar
    and key bindings from a global shortcuts file of the test's own. The packaged program
    carries a file capability that this machine's containers refuse to grant (exec fails
    with EPERM): a plain copy of it, without the capability, runs instead."""

    def __init__(self, output_size=(800, 600)):
        super().__init__(output_size)
        try:
            program = os.path.join(self.runtime, "kwin_wayland")
            shutil.copyfile(shutil.which("kwin_wayland"), program)
            os.chmod(program, 0o755)
            self.write_config("kglobalshortcutsrc",
                              "[kwin]\n"
                              f"Window Fullscreen={kde_shortcut(FULL_SCREEN_KEY)},none,Make Window Fullscreen\n"
                              f"Window Maximize={kde_shortcut(MAXIMIZE_KEY)},Meta+PgUp,Maximize Window\n")
            self.start([program, f"--x11-display={self.xvfb.name}", f"--socket={SOCKET_NAME}",
                        f"--width={output_size[0]}", f"--height={output_size[1]}", "--no-lockscreen"],
                       {"KWIN_COMPOSE": "Q"}, "KDE Wayland Compositor")
        except BaseException:
            self.stop()
            raise


def kde_shortcut(keys):
    """A binding in xdotool's names ("super+shift+f") as KDE writes it ("Meta+Shift+F")."""
    names = {"super": "Meta", "shift": "Shift", "ctrl": "Ctrl", "alt": "Alt"}
    *modifiers, key = keys.split("+")
    return "+".join([names[m] for m in modifiers] + [key.upper()])


# A line of the program's Wayland protocol log (WAYLAND_DEBUG=client): a time stamp, the
# event queue's name (newer libwayland), an arrow for a request the program sent, then
# interface@id.message(arguments) (interface#id in newer libwayland, in the arguments too).
PROTOCOL_LINE = re.compile(r"^\[\s*\d+\.\d+\]\s+(?:\{[^}]*\}\s+)?(-> )?(\w+)[@#](\d+)\.(\w+)\((.*)\)$")
OBJECT_ID = re.compile(r"[@#](\d+)")
NUMBER = re.compile(r"(?<![@#\w])-?\d+")


# How long the toolkit waits for the compositor's frame callback before it takes the window
# to be hidden (ms; its own default is 100). A nested compositor on a busy machine is often
# later than that, and a window taken to be hidden leaves its new window geometry out of
# the commits that follow a configure (the compositor then places the surface by the old
# one): the tests are about the sizes the program chooses, not about that guess.
FRAME_CALLBACK_PATIENCE_MS = 10000

Surface = collections.namedtuple("Surface", "configured geometry buffer")


class Varlo(harness.Program):
    """The program in a window of its own on a nested compositor, started from `cwd`, with
    its Wayland protocol log kept: what it committed is read from there, and everything
    else on its stderr must stay empty. The compositor places the window anywhere on its
    output: it is found by its blank view, drawn at the compositor's scale."""

    def __init__(self, compositor, cwd, extra_env=None, scale=1):
        self.compositor = compositor
        self.scale = scale
        runtime = harness.private_runtime_dir("varlo-xdg-")
        env = dict(os.environ, QT_QPA_PLATFORM="wayland", XDG_RUNTIME_DIR=runtime,
                   WAYLAND_DISPLAY=compositor.socket, WAYLAND_DEBUG="client",
                   QT_WAYLAND_FRAME_CALLBACK_TIMEOUT=str(FRAME_CALLBACK_PATIENCE_MS), **(extra_env or {}))
        env.pop("DISPLAY", None)
        env.pop("QT_SCALE_FACTOR", None)
        self.log_path = os.path.join(runtime, "stderr")
        self.origin = None
        with open(self.log_path, "wb") as log:
            super().__init__([harness.VARLO], cwd, env, runtime, stderr=log)
        try:
            self.wait_until(self.find_blank_view, "the window's blank view")
        except BaseException:
            self.kill()
            raise

    def find_blank_view(self):
        """Takes the window to be where its blank view shows; False if it shows nowhere."""
        corner = weston.find_white_view(self.compositor.grab(0, 0, *self.compositor.output_size), self.scale)
        if corner is None:
            return False
        self.origin = tuple(c - v * self.scale for c, v in zip(corner, harness.VIEW_ORIGIN))
        return True

    def stderr_lines(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace").splitlines()

    def surface(self):
        """What the window's protocol log tells of its surface: every size the compositor
        configured, in order (logical pixels; (0, 0) leaves it to the window), and the window
        geometry (x, y, width, height, logical pixels) and buffer size (physical pixels)
        of its last commit."""
        toplevel_surface = xdg_surface = toplevel = None  # ids
        buffers = {}  # buffer id -> (width, height)
        pending_geometry = pending_buffer = geometry = buffer = None
        configured = []
        for line in self.stderr_lines():
            found = PROTOCOL_LINE.match(line)
            if not found:
                continue
            request, interface, number, message, arguments = found.groups()
            numbers = [int(n) for n in NUMBER.findall(arguments)]
            ids = OBJECT_ID.findall(arguments)
            if not request:
                if number == toplevel and message == "configure":
                    configured.append(tuple(numbers[:2]))
            elif message == "get_xdg_surface":
                xdg_surface, toplevel_surface = ids
            elif message == "get_toplevel" and number == xdg_surface:
                toplevel = ids[0]
            elif message == "create_buffer":
                buffers[ids[0]] = tuple(numbers[1:3])
            elif number == xdg_surface and message == "set_window_geometry":
                pending_geometry = tuple(numbers)
            elif number == toplevel_surface and message == "attach" and ids:
                pending_buffer = buffers[ids[0]]
            elif number == toplevel_surface and message == "commit":
                geometry, buffer = pending_geometry or geometry, pending_buffer or buffer
                pending_geometry = pending_buffer = None
        return Surface(configured, geometry, buffer)

    def finish(self, timeout=harness.WAIT_SECONDS, silent=True):
        try:
            self.process.wait(timeout)
            said = [line for line in self.stderr_lines() if not PROTOCOL_LINE.match(line)]
        finally:
            status = super().finish(timeout, silent)
        if silent and said:
            raise AssertionError("the program printed on stderr:\n" + "\n".join(said))
        return status
