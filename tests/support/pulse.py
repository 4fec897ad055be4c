"""A private sound server for tests: PulseAudio with one null sink, whose monitor can be
recorded to find out what a program played."""

import array
import contextlib
import os
import subprocess
import threading
import time

import harness


class PulseServer:
    """A private sound server with one null sink, whose monitor can be recorded."""

    def __init__(self):
        self.runtime = harness.private_runtime_dir("varlo-pulse-")
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, HOME=self.runtime)
        self.process = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--exit-idle-time=-1", "-n",
             "--load=module-null-sink sink_name=s", "--load=module-native-protocol-unix"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 15
        while subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode != 0:
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the sound server did not start")
            time.sleep(0.1)

    @contextlib.contextmanager
    def recording(self):
        """Records what the sink plays while the block runs; yields a Recording, whose
        `loudest` is final once the block is over."""
        recording = Recording(self.env)
        try:
            yield recording
        finally:
            recording.stop()

    def loudest_for(self, seconds):
        """The loudest sample the sink plays in the next `seconds`."""
        with self.recording() as heard:
            time.sleep(seconds)  # the interval listened to
        return heard.loudest

    def silent_once_drained(self):
        """Whether the sink stays silent for 1.5 s once no program plays into it any more
        (the sound server has seen every stream end)."""
        harness.wait_for(lambda: not self.playing_streams(), "every stream into the sink to end")
        return self.loudest_for(1.5) == 0

    def playing_streams(self):
        """The streams programs play into the sink, one line each."""
        return subprocess.run(["pactl", "list", "short", "sink-inputs"], env=self.env, capture_output=True,
                              text=True, check=True, timeout=30).stdout.splitlines()

    def stop(self):
        harness.stop_server(self.process, self.runtime)


class Recording:
    """The sink's monitor as it plays (16-bit samples in this machine's byte order), read
    as they come: `loudest` is the largest absolute sample so far (0 for silence)."""

    def __init__(self, env):
        self.loudest = 0
        self._heard = threading.Condition()
        self._recorder = subprocess.Popen(
            ["parec", "-d", "s.monitor", "--format=s16ne", "--rate=44100", "--channels=2"], env=env,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        pending = b""
        while chunk := self._recorder.stdout.read1(65536):
            pending += chunk
            whole = len(pending) // 2 * 2
            samples = array.array("h", pending[:whole])
            pending = pending[whole:]
            if samples:
                with self._heard:
                    self.loudest = max(self.loudest, max(samples), -min(samples))
                    self._heard.notify_all()

    def wait_until_louder_than(self, level, timeout=harness.WAIT_SECONDS):
        """Returns `loudest` once it is above `level`, or when `timeout` seconds pass first."""
        with self._heard:
            self._heard.wait_for(lambda: self.loudest > level, timeout)
            return self.loudest

    def stop(self):
        self._recorder.terminate()
        self._recorder.wait(5)
        self._reader.join(5)
        self._recorder.stdout.close()
