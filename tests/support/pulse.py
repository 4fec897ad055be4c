"""A private sound server for tests: PulseAudio with one null sink, whose monitor can be
recorded to find out what a program played."""

import array
import contextlib
import itertools
import os
import subprocess
import time
import wave

import harness


class PulseServer:
    """A private sound server with one null sink, whose monitor can be recorded."""

    def __init__(self):
        self.runtime = harness.private_runtime_dir("varlo-pulse-")
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, HOME=self.runtime)
        self._recordings = itertools.count()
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
        """Records what the sink plays while the block runs; what it yields has the loudest
        sample of the recording in `loudest` once the block is over."""
        heard = Heard()
        path = os.path.join(self.runtime, f"recording-{next(self._recordings)}.wav")
        recorder = subprocess.Popen(["parec", "-d", "s.monitor", "--file-format=wav", path], env=self.env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            yield heard
        finally:
            recorder.terminate()
            recorder.wait(5)
        heard.loudest = loudest_sample(path)

    def loudest_for(self, seconds):
        """The loudest sample the sink plays in the next `seconds`."""
        with self.recording() as heard:
            time.sleep(seconds)
        return heard.loudest

    def silent_after_drain(self):
        """Whether the sink stays silent for 1.5 s, once it has played what it already had."""
        time.sleep(0.3)
        return self.loudest_for(1.5) == 0

    def stop(self):
        harness.stop_server(self.process, self.runtime)


def loudest_sample(path):
    """The largest absolute 16-bit sample value in a recording (0 for silence)."""
    with wave.open(path, "rb") as recording:
        if recording.getsampwidth() != 2:
            raise AssertionError("expected 16-bit samples")
        samples = array.array("h", recording.readframes(recording.getnframes()))
    return max((abs(s) for s in samples), default=0)


class Heard:
    loudest = None
