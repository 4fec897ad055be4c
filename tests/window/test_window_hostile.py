"""Surroundings that work against the program: a display or session bus that takes the
connection and never answers, stderr that nobody reads (closed or full), the display
going away at any moment of the start, and the key map changing while a key is held."""

import fcntl
import os
import socket
import subprocess
import time
import unittest

import design
import harness
from Xlib import XK, X
from Xlib.ext import xtest


def silent_listener(test, path):
    """A Unix socket at `path` that takes every connection (the kernel does, up to its
    queue) and never says a word; closed and removed when the test ends."""
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(16)
    test.addCleanup(os.unlink, path)
    test.addCleanup(listener.close)


def silent_display(test):
    """The number of an X display whose socket takes every connection and never says a
    word, held until the test ends. The socket is bound in the abstract namespace, where X
    clients look first and where binding fails for a number another server holds, so no
    server can take the number between the choice and the bind."""
    for number in range(1000, 2000):
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            listener.bind(f"\0/tmp/.X11-unix/X{number}")
        except OSError:
            listener.close()
            continue
        listener.listen(16)
        test.addCleanup(listener.close)
        return number
    raise RuntimeError("no free X display number")


def full_pipe(test):
    """The write end of a pipe whose buffer is full and whose read end the test holds and
    never reads."""
    read_end, write_end = os.pipe()
    test.addCleanup(os.close, read_end)
    # A blocking write of exactly the pipe's size fills an empty pipe without waiting.
    os.write(write_end, b"x" * fcntl.fcntl(write_end, fcntl.F_GETPIPE_SZ))
    return write_end


class NoAnswer(harness.WindowTest):
    def test_a_display_that_never_answers_ends_in_one_line_and_exit_status_1(self):
        number = silent_display(self)
        env = dict(self.server.env, DISPLAY=f":{number}")
        result = subprocess.run([harness.VARLO], cwd=self.workdir, env=env, capture_output=True, timeout=10)
        lines = result.stderr.decode(errors="replace").splitlines()
        self.assertEqual(result.returncode, 1, lines)
        self.assertEqual(len(lines), 1, lines)
        self.assertIn(f":{number}", lines[0])

    def test_a_session_bus_that_never_answers_leaves_a_window_without_it(self):
        bus = os.path.join(self.workdir, "bus")
        silent_listener(self, bus)
        launched = time.monotonic()
        varlo = self.start(extra_env={"DBUS_SESSION_BUS_ADDRESS": f"unix:path={bus}"})
        self.assertLess(time.monotonic() - launched, 10, "the window appears within 10 s")
        varlo.click(harness.START_BUTTON)
        first = harness.Scene().expected(0, 0, 0, 0)
        varlo.wait_until(lambda: varlo.view() == first, "the first frame")
        varlo.close()
        self.assertEqual(varlo.finish(), 0)  # and nothing on stderr


class UnreadErrorOutput(harness.WindowTest):
    def test_with_stderr_closed_the_display_going_away_gives_exit_status_1(self):
        read_end, write_end = os.pipe()
        os.close(read_end)
        varlo = harness.Varlo(self.server, self.workdir, stderr=write_end)
        os.close(write_end)
        self.addCleanup(varlo.kill)
        varlo.click(harness.START_BUTTON)
        varlo.wait_until(lambda: not varlo.view_is_white(), "the first frame")
        varlo.release()
        self.server.process.terminate()
        self.assertEqual(varlo.finish(), 1)

    def test_with_stderr_a_full_pipe_the_window_still_walks(self):
        write_end = full_pipe(self)
        # Every toolkit category's debug messages on: lines to write from the start on.
        varlo = harness.Varlo(self.server, self.workdir, {"QT_LOGGING_RULES": "qt.*=true"}, stderr=write_end)
        os.close(write_end)
        self.addCleanup(varlo.kill)
        varlo.click(harness.START_BUTTON)
        scene = harness.Scene()
        varlo.wait_until(lambda: scene.find_player(varlo.view()) == (0, 0, 0, 0), "the first frame")
        varlo.xdotool("keydown", "Right", "sleep", "0.2", "keyup", "Right")
        varlo.wait_until(lambda: (scene.find_player(varlo.view()) or (0,))[0] > 0, "a walk to the right")
        varlo.close()
        self.assertEqual(varlo.finish(), 0)


class DisplayGoesAway(harness.WindowTest):
    def test_at_any_moment_of_the_start_one_line_and_exit_status_1(self):
        # Seconds from the launch to the display's end: while the program loads, connects,
        # builds the window and shows it.
        for moment in (0.0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.7, 1.0):
            with self.subTest(moment=moment):
                server = harness.Xvfb()
                self.addCleanup(server.stop)
                program = harness.Program([harness.VARLO], self.workdir, server.env)
                self.addCleanup(program.kill)
                time.sleep(moment)  # the moment under test, not a wait for the program
                server.process.terminate()
                status = program.process.wait(10)
                program.kill()
                lines = program.stderr.decode(errors="replace").splitlines()
                self.assertEqual(status, 1, lines)
                self.assertEqual(len(lines), 1, lines)


class KeyMap(harness.WindowTest):
    def test_a_key_remapped_while_held_comes_up_as_the_key_it_went_down_as(self):
        varlo = self.start()
        scene = harness.Scene()
        # At Plod the walk to the edge takes over 2.6 s: time enough to change the key map.
        varlo.click(design.option_point("Plod"))
        varlo.click(harness.START_BUTTON)  # the pointer over the window gives it the keyboard
        varlo.wait_until(lambda: scene.find_player(varlo.view()) == (0, 0, 0, 0), "the first frame")
        right, left = (varlo.display.keysym_to_keycode(XK.string_to_keysym(name)) for name in ("Right", "Left"))

        xtest.fake_input(varlo.display, X.KeyPress, right)
        varlo.display.sync()
        # Five steps take at least 55 ms: the key is held at least that long.
        varlo.wait_until(lambda: (scene.find_player(varlo.view()) or (0,))[0] >= 5, "a walk to the right")
        # The physical Right key now means Left, and the other way round.
        subprocess.run(["xmodmap", "-e", f"keycode {right} = Left", "-e", f"keycode {left} = Right"],
                       env=self.server.env, check=True, timeout=60)
        last_held = varlo.view()
        xtest.fake_input(varlo.display, X.KeyRelease, right)
        varlo.display.sync()
        held_until = scene.find_player(last_held)[0]

        stood = varlo.wait_until_still(lambda: scene.find_player(varlo.view()), "the character to stand still")
        self.assertIsNotNone(stood, "the view shows the character exactly")
        self.assertLess(stood[0], design.MAX_POSITION[0],
                        "Right was let go: the character did not walk on to the edge")
        self.assertLessEqual(stood[0] - held_until, 10, "a few steps at most after the release")
        varlo.close()
        self.assertEqual(varlo.finish(), 0)

    def test_access_keys_follow_a_new_key_map_loaded_while_the_program_runs(self):
        varlo = self.start()
        varlo.focus()
        # A first key from the test's keyboard device: the server announces the switch to
        # it, which the program must not take for a new key map, nor miss the real one.
        varlo.xdotool(*harness.tap("shift"))
        subprocess.run(["setxkbmap", "us", "dvorak"], env=self.server.env, check=True, timeout=60)
        # The server's key codes: Dvorak's S is the key the US layout has the semicolon on.
        alt_key, semicolon_key = 64, 47
        for kind, key in ((X.KeyPress, alt_key), (X.KeyPress, semicolon_key), (X.KeyRelease, semicolon_key),
                          (X.KeyRelease, alt_key)):
            xtest.fake_input(varlo.display, kind, key)
        varlo.display.sync()
        varlo.wait_until(lambda: not varlo.view_is_white(), "Start by Alt and Dvorak's S")
        varlo.close()
        self.assertEqual(varlo.finish(), 0)


if __name__ == "__main__":
    unittest.main()
