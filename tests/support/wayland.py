"""Drives the real program on Wayland: a private headless sway compositor, the varlo
process on Qt's Wayland platform, keys from wtype, the pointer through sway's seat
commands, a virtual keyboard and pointer of our own on the seat (spoken over the raw
Wayland wire protocol), swaymsg for window actions and grim for captures.

Needs the sway, swaymsg, wtype and grim programs, and setpriv when running as root (sway
refuses to run as root)."""

import array
import json
import os
import socket
import struct
import subprocess
import tempfile
import time

import design
import harness

VARLO = os.environ.get("VARLO_BIN", "")

CLIENT_SIZE = design.CLIENT_SIZE  # logical pixels
VIEW_ORIGIN = design.VIEW.origin  # the view's top-left corner in the client area
VIEW_SIZE = design.VIEW.size
START_BUTTON = design.START_BUTTON
PAUSE_BUTTON = design.PAUSE_BUTTON
WHITE = 0xFFFFFF

# The unprivileged user sway runs as when the tests run as root (nobody, nogroup).
UNPRIVILEGED_ID = 65534

# Evdev key codes (linux/input-event-codes.h) of the keys the session's keyboard holds
# across other actions; a client adds 8 to get the xkb key code.
KEY_CODES = {"Up": 103, "Left": 105, "Right": 106, "Down": 108}

# The keymap of the session's keyboard, a US one in xkb text format; the compositor
# resolves the includes from its own xkb data and hands every client the complete map.
KEYMAP = b"""xkb_keymap {
  xkb_keycodes { include "evdev+aliases(qwerty)" };
  xkb_types { include "complete" };
  xkb_compat { include "complete" };
  xkb_symbols { include "pc+us+inet(evdev)" };
};
"""

# Names wtype takes as modifiers (with -M and -m); any other name is a key.
WTYPE_MODIFIERS = ("shift", "capslock", "ctrl", "logo", "win", "alt", "altgr")

# Opcodes, in the order of the requests in each interface's protocol description:
# wayland.xml (wl_display, wl_registry), virtual-keyboard-unstable-v1.xml and
# wlr-virtual-pointer-unstable-v1.xml.
WL_DISPLAY_ID = 1
WL_DISPLAY_SYNC = 0  # (new_id callback)
WL_DISPLAY_GET_REGISTRY = 1  # (new_id registry)
WL_DISPLAY_EVENT_ERROR = 0  # (object object_id, uint code, string message)
WL_REGISTRY_BIND = 0  # (uint name, new_id id): an untyped new_id is (string interface, uint version, uint id)
WL_REGISTRY_EVENT_GLOBAL = 0  # (uint name, string interface, uint version)
WL_CALLBACK_EVENT_DONE = 0  # (uint callback_data)
VIRTUAL_KEYBOARD_MANAGER_CREATE = 0  # (object seat, new_id id)
VIRTUAL_KEYBOARD_KEYMAP = 0  # (uint format, fd fd, uint size)
VIRTUAL_KEYBOARD_KEY = 1  # (uint time, uint key, uint state)
VIRTUAL_POINTER_MANAGER_CREATE = 0  # (object seat (nullable), new_id id)
KEYMAP_FORMAT_XKB_V1 = 1
PRESSED, RELEASED = 1, 0


class WaylandError(RuntimeError):
    pass


def _pack_args(args):
    """Wire-encodes (type, value) pairs: 'u' uint, 'i' int, 'o' object or 0, 'n' new_id,
    's' string (length with its NUL, padded to 4 bytes)."""
    body = b""
    for kind, value in args:
        if kind in "uon":
            body += struct.pack("=I", value)
        elif kind == "i":
            body += struct.pack("=i", value)
        elif kind == "s":
            data = value.encode() + b"\0"
            body += struct.pack("=I", len(data)) + data + b"\0" * (-len(data) % 4)
        else:
            raise ValueError(kind)
    return body


def _unpack_string(body, offset):
    length, = struct.unpack_from("=I", body, offset)
    text = body[offset + 4:offset + 4 + length - 1].decode()
    return text, offset + 4 + length + (-length % 4)


class WireClient:
    """A minimal Wayland client: a registry, binds, requests and round trips. Any
    protocol error the compositor reports raises WaylandError."""

    def __init__(self, socket_path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(socket_path)
        self.next_id = WL_DISPLAY_ID + 1
        self.globals = {}  # interface name -> (global name, version)
        self.pending = b""
        self.callbacks = set()  # sync callbacks not answered yet
        self.done_callbacks = set()
        self.registry = self.new_id()
        self.send(WL_DISPLAY_ID, WL_DISPLAY_GET_REGISTRY, [("n", self.registry)])
        self.roundtrip()

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, obj, opcode, args, fds=()):
        body = _pack_args(args)
        message = struct.pack("=II", obj, (8 + len(body)) << 16 | opcode) + body
        if fds:
            self.sock.sendmsg([message], [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))])
        else:
            self.sock.sendall(message)

    def bind(self, interface, version):
        if interface not in self.globals:
            raise WaylandError(f"the compositor offers no {interface}")
        name, offered = self.globals[interface]
        if offered < version:
            raise WaylandError(f"{interface} version {offered} < {version}")
        obj = self.new_id()
        self.send(self.registry, WL_REGISTRY_BIND, [("u", name), ("s", interface), ("u", version), ("n", obj)])
        return obj

    def roundtrip(self, timeout=10.0):
        """Returns once the compositor has handled every request sent before."""
        callback = self.new_id()
        self.callbacks.add(callback)
        self.send(WL_DISPLAY_ID, WL_DISPLAY_SYNC, [("n", callback)])
        self.sock.settimeout(timeout)
        while callback not in self.done_callbacks:
            data = self.sock.recv(65536)
            if not data:
                raise WaylandError("the compositor closed the connection")
            self.pending += data
            self._dispatch()
        self.done_callbacks.discard(callback)

    def _dispatch(self):
        while len(self.pending) >= 8:
            obj, word = struct.unpack_from("=II", self.pending)
            size, opcode = word >> 16, word & 0xFFFF
            if len(self.pending) < size:
                return
            body, self.pending = self.pending[8:size], self.pending[size:]
            if obj == WL_DISPLAY_ID and opcode == WL_DISPLAY_EVENT_ERROR:
                target, code = struct.unpack_from("=II", body)
                message, _ = _unpack_string(body, 8)
                raise WaylandError(f"protocol error on object {target}, code {code}: {message}")
            if obj == self.registry and opcode == WL_REGISTRY_EVENT_GLOBAL:
                name, = struct.unpack_from("=I", body)
                interface, offset = _unpack_string(body, 4)
                version, = struct.unpack_from("=I", body, offset)
                self.globals[interface] = (name, version)
            elif obj in self.callbacks and opcode == WL_CALLBACK_EVENT_DONE:
                self.callbacks.discard(obj)
                self.done_callbacks.add(obj)
            # Everything else (seat capabilities and name, id deletions) is not needed.

    def close(self):
        self.sock.close()


class SessionDevices:
    """A virtual keyboard and pointer of our own, on the seat for the whole session: sway
    gives a seat the keyboard or the pointer only while it has a device of that kind. wtype
    makes a keyboard for each call and drops it afterwards; were that the seat's only one,
    the seat would gain and lose the keyboard with each call, and keys sent at once are
    lost then (Alt+S in 3 of 10 tries, a 1 s hold of Right in 6 of 10). sway's seat
    commands move and click this pointer. The keyboard also holds a key across other
    actions (a focus change), which a wtype call cannot."""

    def __init__(self, socket_path):
        self.wire = WireClient(socket_path)
        self.started = time.monotonic()
        seat = self.wire.bind("wl_seat", 1)
        keyboards = self.wire.bind("zwp_virtual_keyboard_manager_v1", 1)
        pointers = self.wire.bind("zwlr_virtual_pointer_manager_v1", 1)
        self.wire.send(pointers, VIRTUAL_POINTER_MANAGER_CREATE, [("o", seat), ("n", self.wire.new_id())])
        self.keyboard = self.wire.new_id()
        self.wire.send(keyboards, VIRTUAL_KEYBOARD_MANAGER_CREATE, [("o", seat), ("n", self.keyboard)])
        keymap = KEYMAP + b"\0"  # the format wants a NUL-terminated string
        fd = os.memfd_create("varlo-keymap", os.MFD_CLOEXEC)
        try:
            os.write(fd, keymap)
            self.wire.send(self.keyboard, VIRTUAL_KEYBOARD_KEYMAP,
                           [("u", KEYMAP_FORMAT_XKB_V1), ("u", len(keymap))], fds=[fd])
        finally:
            os.close(fd)
        self.wire.roundtrip()

    def _key(self, name, state):
        milliseconds = int((time.monotonic() - self.started) * 1000) & 0xFFFFFFFF
        self.wire.send(self.keyboard, VIRTUAL_KEYBOARD_KEY, [("u", milliseconds), ("u", KEY_CODES[name]), ("u", state)])
        self.wire.roundtrip()

    def key_down(self, name):
        self._key(name, PRESSED)

    def key_up(self, name):
        self._key(name, RELEASED)

    def close(self):
        self.wire.close()


class Sway:
    """A private headless sway with one output, HEADLESS-1, of `logical_size` at `scale`,
    with its own runtime folder, and the session's devices on its seat."""

    def __init__(self, scale=1, logical_size=(480, 360)):
        self.scale = scale
        self.logical_size = logical_size
        self.runtime = tempfile.mkdtemp(prefix="varlo-sway-")
        as_root = os.geteuid() == 0
        if as_root:
            os.chown(self.runtime, UNPRIVILEGED_ID, UNPRIVILEGED_ID)
        os.chmod(self.runtime, 0o700)
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 resolution {logical_size[0] * scale}x{logical_size[1] * scale} "
                    f"position 0 0 scale {scale}\n"
                    "xwayland disable\n")
        self.log_path = os.path.join(self.runtime, "sway.log")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.runtime,
               "XDG_RUNTIME_DIR": self.runtime, "WLR_BACKENDS": "headless",
               "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman"}
        command = ["sway", "-c", config]
        if as_root:
            command = ["setpriv", f"--reuid={UNPRIVILEGED_ID}", f"--regid={UNPRIVILEGED_ID}", "--clear-groups",
                       *command]
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        self.devices = None
        try:
            deadline = time.monotonic() + 15
            while True:
                names = os.listdir(self.runtime)
                displays = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
                ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
                if displays and ipc:
                    break
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("sway did not start:\n" + self.log())
                time.sleep(0.02)
            self.display = os.path.join(self.runtime, displays[0])
            self.env = dict(os.environ, SWAYSOCK=os.path.join(self.runtime, ipc[0]), WAYLAND_DISPLAY=self.display)
            self.env.pop("DISPLAY", None)
            while not self._output_ready():
                if self.process.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError("sway's output did not come up:\n" + self.log())
                time.sleep(0.02)
            self.devices = SessionDevices(self.display)
        except BaseException:
            self.stop()
            raise

    def _output_ready(self):
        try:
            outputs = json.loads(self.swaymsg("-t", "get_outputs", check=False))
        except json.JSONDecodeError:
            return False
        return any(o.get("name") == "HEADLESS-1" and o.get("active") for o in outputs)

    def log(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode(errors="replace")

    def swaymsg(self, *args, check=True):
        done = subprocess.run(["swaymsg", *args], env=self.env, capture_output=True, text=True, timeout=30)
        if check and done.returncode != 0:
            raise RuntimeError(f"swaymsg {' '.join(args)} failed: {done.stdout}{done.stderr}")
        return done.stdout

    def command(self, text):
        """Runs sway commands; raises unless every one of them succeeded."""
        replies = json.loads(self.swaymsg("-r", text, check=False))
        if not all(r.get("success") for r in replies):
            raise RuntimeError(f"sway refused {text!r}: {replies}")

    def wtype(self, *args):
        subprocess.run(["wtype", *args], env=self.env, check=True, timeout=60, capture_output=True)

    def tap(self, keys):
        """Presses the keys of a binding ("alt+s") in order, holds them
        harness.KEY_HOLD_SECONDS and releases them in reverse order."""
        names = keys.split("+")

        def press(name, down):
            return ("-M" if down else "-m", name) if name in WTYPE_MODIFIERS else ("-P" if down else "-p", name)
        self.wtype(*(word for name in names for word in press(name, True)),
                   "-s", str(round(harness.KEY_HOLD_SECONDS * 1000)),
                   *(word for name in reversed(names) for word in press(name, False)))

    def hold(self, key, seconds):
        """Holds a key down for `seconds`; returns how long it was held, in seconds: from
        before the press was sent to after the release was, an upper bound of what the
        program can have seen."""
        began = time.monotonic()
        self.wtype("-P", key, "-s", str(round(seconds * 1000)), "-p", key)
        return time.monotonic() - began

    def move_pointer(self, x, y):
        """Moves the pointer to a point of the output layout (logical pixels, both above 0:
        sway leaves a coordinate given as 0 where it is)."""
        if x <= 0 or y <= 0:
            raise ValueError(f"sway cannot move the pointer to {x}, {y}")
        self.command(f"seat - cursor set {x} {y}")

    def click(self):
        self.command("seat - cursor press button1")
        self.command("seat - cursor release button1")

    def tree(self):
        return json.loads(self.swaymsg("-t", "get_tree"))

    def node_of(self, pid):
        """The container of the window of process `pid`, or None."""
        stack = [self.tree()]
        while stack:
            node = stack.pop()
            if node.get("pid") == pid:
                return node
            stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))
        return None

    def grab(self, x, y, width, height):
        """Rows of 0xRRGGBB pixels of a rectangle of the layout given in logical pixels:
        the picture has `scale` pixels per logical pixel each way. grim draws the
        pointer too: move it out of the way first."""
        done = subprocess.run(["grim", "-t", "ppm", "-g", f"{x},{y} {width}x{height}", "-"], env=self.env,
                              capture_output=True, timeout=30)
        if done.returncode != 0:
            raise RuntimeError("grim failed: " + done.stderr.decode(errors="replace"))
        return harness.read_picture(done.stdout)

    def stop(self):
        """Ends the session (politely, then not) and removes its folders."""
        if self.devices is not None:
            self.devices.close()
            self.devices = None
        harness.stop_server(self.process, self.runtime)


class Varlo(harness.Program):
    """The program in a window of its own on a sway session, started from `cwd`."""

    def __init__(self, sway, cwd, extra_env=None, program=None):
        self.sway = sway
        runtime = harness.private_runtime_dir("varlo-xdg-")
        env = dict(sway.env, QT_QPA_PLATFORM="wayland", XDG_RUNTIME_DIR=runtime, **(extra_env or {}))
        env.pop("SWAYSOCK", None)
        env.pop("QT_SCALE_FACTOR", None)
        self.started = time.monotonic()
        try:
            super().__init__([program or VARLO], cwd, env, runtime)
            self.wait_until(lambda: self._mapped(), "the window to be mapped")
            self.mapped_after = time.monotonic() - self.started
            # Input sent before the first frame is lost: wait for the blank view, with the
            # pointer away from it.
            self.park_pointer()
            self.wait_until(self.view_is_white, "the blank view")
            self.painted_after = time.monotonic() - self.started
        except BaseException:
            self.kill()
            raise

    def _mapped(self):
        node = self.sway.node_of(self.process.pid)
        return node is not None and node.get("visible") and node["window_rect"]["width"] > 0

    def node(self):
        node = self.sway.node_of(self.process.pid)
        if node is None:
            raise AssertionError("the program has no window")
        return node

    def client_rect(self):
        """The client area's (x, y, width, height) in the layout, logical pixels."""
        node = self.node()
        rect, inner = node["rect"], node["window_rect"]
        return rect["x"] + inner["x"], rect["y"] + inner["y"], inner["width"], inner["height"]

    def criteria(self):
        return f"[pid={self.process.pid}]"

    def command(self, text):
        self.sway.command(f"{self.criteria()} {text}")

    def point(self, point):
        x, y, _, _ = self.client_rect()
        return x + point[0], y + point[1]

    def click(self, point):
        self.sway.move_pointer(*self.point(point))
        self.sway.click()

    def park_pointer(self):
        """Moves the pointer to the layout's bottom-right corner, away from the window."""
        width, height = self.sway.logical_size
        self.sway.move_pointer(width - 1, height - 1)

    def capture(self, x, y, width, height):
        """Rows of 0xRRGGBB pixels of a rectangle of the client area (logical pixels in,
        physical pixels out)."""
        left, top, _, _ = self.client_rect()
        return self.sway.grab(left + x, top + y, width, height)

    def view(self):
        return self.capture(*VIEW_ORIGIN, *VIEW_SIZE)

    def view_is_white(self):
        return all(p == WHITE for row in self.view() for p in row)

    def close(self):
        """Asks the window to close, as the compositor's close action does."""
        self.command("kill")


class SwayTest(harness.SessionTest):
    """Each test gets its own sway session at SCALE."""

    SCALE = 1
    TOOLS = ("sway", "swaymsg", "wtype", "grim")

    def open_session(self):
        self.sway = Sway(self.SCALE)
        return self.sway

    def start_program(self, cwd, extra_env):
        return Varlo(self.sway, cwd, extra_env)
