"""Drives the real program in a real X window: a private Xvfb server, the varlo process,
xdotool for the mouse and keyboard, and python3-xlib for captures and closing."""

import array
import io
import os
import select
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

import design
from PIL import Image
from Xlib import X, display as xdisplay, protocol

VARLO = os.environ.get("VARLO_BIN", "")
ASSETS = os.environ.get("VARLO_ASSETS", "")

CLIENT_SIZE = design.CLIENT_SIZE
VIEW_ORIGIN = design.VIEW.origin  # the view's top-left corner in the client area
VIEW_SIZE = design.VIEW.size
START_BUTTON = design.START_BUTTON
PAUSE_BUTTON = design.PAUSE_BUTTON
WHITE = 0xFFFFFF
CELL = design.SPRITE_CELL


KEY_HOLD_SECONDS = 0.06  # how long a tapped key is held, as a person holds it (at least 50 ms)
# How long a test waits for what it needs (a window, a frame, a sound) before it fails:
# ample for a busy machine and a sanitized build.
WAIT_SECONDS = 30.0
# How long a picture must stay the same to count as settled: many step times and three
# walk frames (100 ms each), so a character that still walks cannot pass for standing.
STILL_SECONDS = 0.3


def tap(keys):
    """xdotool arguments that press the keys of a binding ("alt+F10") in order, hold them
    KEY_HOLD_SECONDS and release them in reverse order."""
    names = keys.split("+")
    pressed = [word for name in names for word in ("keydown", name)]
    released = [word for name in reversed(names) for word in ("keyup", name)]
    return pressed + ["sleep", str(KEY_HOLD_SECONDS)] + released


def hold(xdotool, key, seconds):
    """Holds `key` down for `seconds` through `xdotool` (a function that runs it with the
    given arguments); returns how long it was held, in seconds: from before the press was
    sent to after the release was, an upper bound of what the program can have seen."""
    began = time.monotonic()
    xdotool("keydown", key, "sleep", str(seconds), "keyup", key)
    return time.monotonic() - began


def wait_for(condition, what, timeout=WAIT_SECONDS):
    """Returns once `condition()` is true; fails the test when `timeout` seconds pass first."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.02)


class Still:
    """A condition that holds once what `read()` returns (None included) has stayed the
    same for `quiet` seconds, and, with `moved_from`, once it has been something else
    first; that value is then `value`."""

    def __init__(self, read, quiet=STILL_SECONDS, moved_from=None):
        self.read = read
        self.quiet = quiet
        self.waiting_for_move = moved_from is not None
        self.value = moved_from
        self.since = time.monotonic()

    def __call__(self):
        value, now = self.read(), time.monotonic()
        if value != self.value:
            self.value, self.since, self.waiting_for_move = value, now, False
        return not self.waiting_for_move and now - self.since >= self.quiet


def read_picture(source):
    """A picture (a BMP, PPM or PNG file, by its path or its bytes) as rows of 0xRRGGBB values,
    top row first."""
    with Image.open(io.BytesIO(source) if isinstance(source, bytes) else source) as picture:
        rgb = picture.convert("RGB")
        width, height = rgb.size
        data = rgb.tobytes()
    stride = 3 * width
    return [[data[i] << 16 | data[i + 1] << 8 | data[i + 2] for i in range(stride * y, stride * (y + 1), 3)]
            for y in range(height)]


class Xvfb:
    """A private X server with one screen of the given width x height x depth, on a
    display number the server picks itself among those free (-displayfd): a number
    chosen beforehand could be taken by another server before this one binds it. It does
    not reset when its last client leaves, which would refuse a program started right
    then."""

    def __init__(self, screen="1024x768x24"):
        self.runtime = private_runtime_dir("varlo-xdg-")
        # The server writes its display number and a newline to this pipe once it accepts
        # connections.
        read_end, write_end = os.pipe()
        try:
            try:
                # -noreset: the server would otherwise reset whenever its last client
                # leaves, and a program started right after another one ended could meet
                # that reset.
                self.process = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
            finally:
                os.close(write_end)
            try:
                number = read_display_number(read_end, self.process)
            except BaseException:
                stop_server(self.process, self.runtime)
                raise
        finally:
            os.close(read_end)
        self.name = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.name, XDG_RUNTIME_DIR=self.runtime, QT_QPA_PLATFORM="xcb")
        self.env.pop("QT_SCALE_FACTOR", None)

    def stop(self):
        stop_server(self.process, self.runtime)


def read_display_number(fd, server, timeout=WAIT_SECONDS):
    """The display number an X server started with -displayfd writes to `fd`, once it is
    ready; fails when the server ends or `timeout` seconds pass first."""
    text = b""
    deadline = time.monotonic() + timeout
    while not text.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise RuntimeError("Xvfb did not start")
        chunk = os.read(fd, 64)
        if not chunk:  # the server ended without naming a display
            raise RuntimeError(f"Xvfb did not start (exit status {server.wait()})")
        text += chunk
    return int(text)


def rgb_rows(data, width, height):
    """Rows of 0xRRGGBB values from an X image of 32-bit BGRX pixels (a 24-bit ZPixmap)."""
    pixels = bytearray(data)
    pixels[3::4] = bytes(len(pixels) // 4)  # the unused byte, whatever the server left in it
    words = array.array("I", pixels)  # little-endian: 0x00RRGGBB
    return [words[row * width:(row + 1) * width].tolist() for row in range(height)]


def private_runtime_dir(prefix):
    """A fresh folder only this user can enter, as XDG_RUNTIME_DIR must be."""
    folder = tempfile.mkdtemp(prefix=prefix)
    os.chmod(folder, 0o700)
    return folder


def stop_process(process):
    """Ends a process politely, then not."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def stop_server(process, runtime):
    """Ends a server process and removes its runtime folder."""
    stop_process(process)
    shutil.rmtree(runtime, ignore_errors=True)


class Program:
    """A program a test started, with its output kept: waiting for what it shows, and its
    end. `runtime` is a folder of its own, removed when it ends. `stderr` is where its
    stderr goes when not to the test (a file descriptor)."""

    def __init__(self, args, cwd, env, runtime=None, stderr=subprocess.PIPE):
        self.runtime = runtime
        self.stdout = b""
        self.stderr = b""
        self.process = None
        self.process = subprocess.Popen(args, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=stderr)

    def wait_until(self, condition, what, timeout=WAIT_SECONDS):
        """Returns once `condition()` is true; fails the test when `timeout` seconds pass
        first or the program ends, with what it printed on stderr."""
        def met():
            if condition():
                return True
            if self.process.poll() is not None:
                said = self.process.stderr.read() if self.process.stderr is not None else b""
                raise AssertionError(f"varlo exited ({self.process.returncode}) while waiting for {what}:\n"
                                     + said.decode(errors="replace"))
            return False
        wait_for(met, what, timeout)

    def wait_until_still(self, read, what, moved_from=None, quiet=STILL_SECONDS, timeout=WAIT_SECONDS):
        """What `read()` returns (None included) once it has stayed the same for `quiet`
        seconds: the character stands, the picture has settled. With `moved_from` (what
        it read before a walk), only once it has been something else: the walk has begun."""
        still = Still(read, quiet, moved_from)
        self.wait_until(still, what, timeout)
        return still.value

    def finish(self, timeout=WAIT_SECONDS, silent=True):
        """Waits for the program to end and returns its exit status. Unless told otherwise,
        the program must not have printed anything on stderr: no toolkit warning, no
        sanitizer report."""
        try:
            self.process.wait(timeout)
        finally:
            self.kill()
        if silent and self.stderr:
            raise AssertionError("the program printed on stderr:\n" + self.stderr.decode(errors="replace"))
        return self.process.returncode

    def kill(self):
        """Ends the program if it still runs, and lets go of everything the test held of it."""
        if self.process is not None:
            if self.process.poll() is None:
                self.process.kill()
                self.process.wait()
            if not self.process.stdout.closed:
                self.stdout = self.process.stdout.read()
            if self.process.stderr is not None and not self.process.stderr.closed:
                self.stderr = self.process.stderr.read()
            for pipe in (self.process.stdout, self.process.stderr):
                if pipe is not None and not pipe.closed:
                    pipe.close()
        self.release()
        if self.runtime is not None:
            shutil.rmtree(self.runtime, ignore_errors=True)

    def release(self):
        """What a kind of program holds besides the process (a display connection)."""


class Varlo(Program):
    """The program in a window of its own on the given server, started from `cwd`."""

    def __init__(self, server, cwd, extra_env=None, program=None, view_scale=1, wait_for_view=True,
                 stderr=subprocess.PIPE):
        self.server = server
        self.view_scale = view_scale  # device pixels per view pixel
        self.display = None
        super().__init__([program or VARLO], cwd, dict(server.env, **(extra_env or {})), stderr=stderr)
        try:
            self.display = xdisplay.Display(server.name)
            self.window_id = None
            self.wait_until(self._shown, "the window to be shown")
            self.window = self.display.create_resource_object("window", self.window_id)
            if wait_for_view:  # not possible when the view lies partly off the screen
                self.wait_until(lambda: self.view() is not None, "the view to be mapped")
        except BaseException:
            self.kill()  # the caller never gets the program to end it
            raise

    def _shown(self):
        """Whether the server shows a window titled as the program's; takes its id."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Control Varlo$"],
                               env=self.server.env, timeout=60, capture_output=True, text=True)
        ids = found.stdout.split()
        if ids:
            self.window_id = int(ids[0])
        return bool(ids)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.server.env, check=True, timeout=60,
                              capture_output=True, text=True).stdout

    def size(self):
        geometry = self.window.get_geometry()
        return geometry.width, geometry.height

    def position(self):
        """The client area's top-left corner on the screen."""
        origin = self.display.screen().root.translate_coords(self.window, 0, 0)
        return origin.x, origin.y

    def capture(self, x, y, width, height):
        """Rows of 0xRRGGBB pixels from the window's client area. On a 15- or 16-bit
        display each colour's missing low bits are zero."""
        image = self.window.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
        if image.depth in (15, 16):
            green_bits = image.depth - 10
            stride = len(data) // height

            def widen(v):
                return ((v >> (5 + green_bits)) << 19 | ((v >> 5) & ((1 << green_bits) - 1)) << (16 - green_bits)
                        | (v & 31) << 3)
            return [[widen(struct.unpack_from("<H", data, row * stride + 2 * col)[0]) for col in range(width)]
                    for row in range(height)]
        return rgb_rows(data, width, height)

    def view(self):
        try:
            return self.capture(*(self.view_scale * c for c in VIEW_ORIGIN + VIEW_SIZE))
        except Exception:  # not mapped yet
            return None

    def view_is_white(self):
        view = self.view()
        return view is not None and all(p == WHITE for row in view for p in row)

    def click(self, point):
        self.xdotool("mousemove", "--window", str(self.window_id), str(point[0]), str(point[1]), "click", "1")

    def focus(self):
        self.xdotool("windowfocus", "--sync", str(self.window_id))

    def close(self):
        """Asks the window to close, as a window manager's close button does."""
        protocols = self.display.intern_atom("WM_PROTOCOLS")
        delete = self.display.intern_atom("WM_DELETE_WINDOW")
        event = protocol.event.ClientMessage(window=self.window, client_type=protocols,
                                             data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        self.window.send_event(event)
        self.display.flush()

    def release(self):
        if self.display is not None:
            self.display.close()
            self.display = None


def scaled(rows, factor):
    """Every pixel as a factor x factor block."""
    return [[p for p in row for _ in range(factor)] for row in rows for _ in range(factor)]


def blocks(rows, factor):
    """The picture with each factor x factor block read as one pixel, or None unless every
    block is a single colour."""
    small = []
    for top in range(0, len(rows), factor):
        row = []
        for left in range(0, len(rows[0]), factor):
            colour = rows[top][left]
            if any(rows[top + dy][left + dx] != colour for dy in range(factor) for dx in range(factor)):
                return None
            row.append(colour)
        small.append(row)
    return small


class Scene:
    """What the view must show for a player position, facing and walk frame, built from
    the committed pictures with the same mask rule the program uses."""

    def __init__(self):
        self.sheet = read_picture(os.path.join(ASSETS, "sprites.bmp"))
        self.tile = read_picture(os.path.join(ASSETS, "tile.bmp"))
        self.field = [[self.grass(x, y) for x in range(VIEW_SIZE[0])] for y in range(VIEW_SIZE[1])]

    def grass(self, x, y):
        return self.tile[y % len(self.tile)][x % len(self.tile[0])]

    def expected(self, px, py, frame, facing):
        rows = [list(row) for row in self.field]
        for cy in range(max(0, -py), min(CELL, VIEW_SIZE[1] - py)):
            row = rows[py + cy]
            sy = facing * CELL + cy
            for cx in range(max(0, -px), min(CELL, VIEW_SIZE[0] - px)):
                sx = frame * 2 * CELL + cx
                row[px + cx] = (row[px + cx] | self.sheet[sy][sx + CELL]) & self.sheet[sy][sx]
        return rows

    def _cell_corner(self, frame, facing):
        """The top-left corner of the character's outline inside its cell."""
        inside = [(cx, cy) for cy in range(CELL) for cx in range(CELL)
                  if self.sheet[facing * CELL + cy][frame * 2 * CELL + CELL + cx] != 0]
        return min(cx for cx, _ in inside), min(cy for _, cy in inside)

    def find_player(self, view):
        """(x, y, frame, facing) whose picture matches the view exactly, or None."""
        differing = [(x, y) for y, row in enumerate(view) for x, p in enumerate(row) if p != self.field[y][x]]
        if not differing:
            return None
        left = min(x for x, _ in differing)
        top = min(y for _, y in differing)
        for facing in range(4):
            for frame in range(2):
                corner_x, corner_y = self._cell_corner(frame, facing)
                # A character pixel that happens to equal the grass under it can shift the
                # outline found by a pixel or two: try the neighbours too.
                for dy in range(0, 3):
                    for dx in range(0, 3):
                        px, py = left - corner_x - dx, top - corner_y - dy
                        if self.expected(px, py, frame, facing) == view:
                            return px, py, frame, facing
        return None


def first_frame(test, cwd, extra_env=None, program=None):
    """Starts the program from `cwd` in the test's X session, waits for the blank view,
    presses Start, waits for the first frame exactly and closes the window; the program,
    ended, with its exit status and what it printed."""
    scene = Scene()
    varlo = Varlo(test.server, cwd, extra_env, program=program)
    test.addCleanup(varlo.kill)
    varlo.wait_until(varlo.view_is_white, "the white view before Start")
    varlo.click(START_BUTTON)
    varlo.wait_until(lambda: scene.find_player(varlo.view()) == (0, 0, 0, 0), "the first frame")
    varlo.close()
    varlo.finish(silent=False)
    return varlo


def find_picture(rows, picture):
    """The top-left corner of the first place where `picture` (rows of pixels) appears
    exactly in `rows`, or None."""
    first = picture[0]
    width = len(first)
    for y in range(len(rows) - len(picture) + 1):
        row = rows[y]
        x = -1
        while True:
            try:
                x = row.index(first[0], x + 1, len(row) - width + 1)
            except ValueError:
                break
            if row[x:x + width] == first and all(rows[y + dy][x:x + width] == picture[dy]
                                                 for dy in range(1, len(picture))):
                return x, y
    return None


class WindowPicture:
    """What a whole client area must show, whatever its size: the design's content at its
    top-left, as `reference` (a capture of the client area at the design's size) shows
    it, with the view showing a given frame, and nothing but the window's plain
    background (the colour of the client area's top-left corner, which no control
    covers) right of and below it."""

    def __init__(self, reference):
        self.reference = reference
        self.background = reference[0][0]

    def mismatch(self, rows, view, ignore=None):
        """None if `rows` (the client area) shows the design with `view` in its view, else
        the first place where it does not. `ignore` is a rectangle (x, y, width, height) of
        the client area left out, where a compositor draws its pointer over the window."""
        width, height = CLIENT_SIZE
        if len(rows) < height or len(rows[0]) < width:
            return f"the client area is {len(rows[0])} x {len(rows)}, smaller than the design"
        expected_rows = [list(row) for row in self.reference]
        left, top = VIEW_ORIGIN
        for y, view_row in enumerate(view):
            expected_rows[top + y][left:left + len(view_row)] = view_row
        for y, row in enumerate(rows):
            expected = expected_rows[y] if y < height else []
            expected = expected + [self.background] * (len(row) - len(expected))
            if ignore is not None and ignore[1] <= y < ignore[1] + ignore[3]:
                row = list(row)
                for x in range(max(0, ignore[0]), min(len(row), ignore[0] + ignore[2])):
                    row[x] = expected[x]
            if row != expected:
                x = next(x for x in range(len(row)) if row[x] != expected[x])
                where = "the design" if x < width and y < height else "outside the design"
                return f"{where} differs at ({x}, {y}): {row[x]:06x}, not {expected[x]:06x}"
        return None


class SessionTest(unittest.TestCase):
    """A test with a display session of its own (open_session) and a working folder; the
    program is started by the test (start)."""

    TOOLS = ()  # programs the session needs

    def open_session(self):
        raise NotImplementedError

    def start_program(self, cwd, extra_env):
        raise NotImplementedError

    def setUp(self):
        if not VARLO or not os.path.exists(VARLO):
            self.fail("VARLO_BIN does not name the built program")
        for tool in self.TOOLS:
            if shutil.which(tool) is None:
                self.fail(f"{tool} is not installed")
        session = self.open_session()
        self.addCleanup(session.stop)
        self.workdir = tempfile.mkdtemp(prefix="varlo-cwd-")
        self.addCleanup(shutil.rmtree, self.workdir, True)

    def start(self, cwd=None, extra_env=None):
        program = self.start_program(cwd or self.workdir, extra_env)
        self.addCleanup(program.kill)
        return program


class WindowTest(SessionTest):
    """Each test gets its own X server."""

    def open_session(self):
        self.server = Xvfb()
        return self.server

    def start_program(self, cwd, extra_env):
        return Varlo(self.server, cwd, extra_env)
