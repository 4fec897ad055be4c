"""Real X11 window managers from Debian, each managing a private Xvfb server with a
configuration of our own in a private home folder: openbox, which honours a window's fixed
size, and fluxbox and i3, which enlarge a window when told to maximize it, make it full
screen or tile it. The configurations bind the same keys to the same actions wherever the
manager has them, keys no manager binds by default (so a configuration the manager did not
read leaves them doing nothing), and give the keyboard to a window when it is clicked, not
when the pointer passes over it."""

import os
import shutil
import subprocess
import time

from Xlib import X

import harness

# Key bindings (xdotool names) of the configurations below.
MAXIMIZE_KEY = "super+F10"  # openbox and fluxbox: maximize, or restore
FULL_SCREEN_KEY = "super+F11"  # all three: full screen, or back
TILING_KEY = "super+shift+space"  # i3: tiled, or floating again

MAXIMIZED = "maximized"  # the window's _NET_WM_STATE holds both maximized atoms
FULL_SCREEN = "full screen"  # it holds _NET_WM_STATE_FULLSCREEN

OPENBOX_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
    <keybind key="W-F10"><action name="ToggleMaximize"/></keybind>
    <keybind key="W-F11"><action name="ToggleFullscreen"/></keybind>
  </keyboard>
</openbox_config>
"""

FLUXBOX_KEYS = """Mod4 F10 :Maximize
Mod4 F11 :Fullscreen
"""

I3_CONFIG = """focus_follows_mouse no
bindsym Mod4+F11 fullscreen toggle
bindsym Mod4+Shift+space floating toggle
"""


def i3_version():
    """The installed i3's version as numbers, (4, 24) for "i3 version 4.24 (2024-11-06) ..."."""
    said = subprocess.run(["i3", "--version"], capture_output=True, text=True, check=True, timeout=30).stdout
    return tuple(int(part) for part in said.split()[2].split("."))


def _openbox(home):
    config = os.path.join(home, "rc.xml")
    _write(config, OPENBOX_CONFIG)
    return ["openbox", "--config-file", config, "--sm-disable"]


def _fluxbox(home):
    # fluxbox reads ~/.fluxbox, filling a missing folder with its own defaults, and brings
    # files of an older format (or of none) up to date by adding its default bindings: the
    # files go there, marked with the current format.
    folder = os.path.join(home, ".fluxbox")
    os.makedirs(folder)
    keys = os.path.join(folder, "keys")
    _write(keys, FLUXBOX_KEYS)
    _write(os.path.join(folder, "init"), f"session.configVersion: 13\nsession.keyFile: {keys}\n"
           "session.screen0.focusModel: ClickFocus\n")
    return ["fluxbox"]


def _i3(home):
    config = os.path.join(home, "config")
    _write(config, I3_CONFIG)
    return ["i3", "-c", config]


def _write(path, text):
    with open(path, "w") as f:
        f.write(text)


# Each manager's command line, given the home folder its configuration is written into.
COMMANDS = {"openbox": _openbox, "fluxbox": _fluxbox, "i3": _i3}


class WindowManagerSession(harness.Xvfb):
    """A private Xvfb whose screen the window manager `name` manages, ready once the
    manager has announced itself on the root window."""

    def __init__(self, name):
        super().__init__()
        self.home = harness.private_runtime_dir(f"varlo-{name}-")
        self.manager = None
        self.display = None
        try:
            command = COMMANDS[name](self.home)
            self.manager = subprocess.Popen(command, env=dict(self.env, HOME=self.home), stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.display = harness.xdisplay.Display(self.name)
            check = self.display.intern_atom("_NET_SUPPORTING_WM_CHECK")
            deadline = time.monotonic() + 15
            while self.display.screen().root.get_full_property(check, X.AnyPropertyType) is None:
                if self.manager.poll() is not None or time.monotonic() > deadline:
                    raise RuntimeError(f"{name} did not start")
                time.sleep(0.02)
        except BaseException:
            self.stop()
            raise

    def states(self, window):
        """Which of MAXIMIZED and FULL_SCREEN the manager has given `window`."""
        atoms = window.get_full_property(self.display.intern_atom("_NET_WM_STATE"), X.AnyPropertyType)
        names = {self.display.get_atom_name(a) for a in atoms.value} if atoms else set()
        states = set()
        if {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"} <= names:
            states.add(MAXIMIZED)
        if "_NET_WM_STATE_FULLSCREEN" in names:
            states.add(FULL_SCREEN)
        return states

    def watch_keyboard(self, window):
        """Starts following whether `window` has the keyboard: besides the focus moving
        away, a manager takes the keyboard from it for a moment around some of its own
        key bindings (X reports both as focus changes of the window)."""
        window.change_attributes(event_mask=X.FocusChangeMask)
        focus = self.display.get_input_focus().focus
        self.keyboard_held = getattr(focus, "id", focus) == window.id

    def holds_keyboard(self):
        """Whether the watched window has the keyboard now: the last focus change X
        reported for it brought the focus in."""
        self.display.sync()
        while self.display.pending_events():
            event = self.display.next_event()
            # Changes that only concern the pointer's window or a child window do not count.
            if event.type in (X.FocusIn, X.FocusOut) and event.detail not in (X.NotifyPointer, X.NotifyInferior):
                self.keyboard_held = event.type == X.FocusIn
        return self.keyboard_held

    def wmctrl(self, window_id, change):
        """Asks the manager to change a window's states, as `wmctrl -b` takes them
        ("add,fullscreen", "remove,maximized_vert,maximized_horz")."""
        subprocess.run(["wmctrl", "-i", "-r", hex(window_id), "-b", change], env=self.env, check=True, timeout=30)

    def stop(self):
        if self.display is not None:
            self.display.close()
            self.display = None
        if self.manager is not None:
            harness.stop_process(self.manager)
        shutil.rmtree(self.home, ignore_errors=True)
        super().stop()
