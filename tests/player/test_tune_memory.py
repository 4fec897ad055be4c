"""What a tune costs the process in memory and the music worker in processor time: every
file the open command accepts plays within a fixed amount more than the bundled tune
takes, and once it has ended the process is back to within a few MiB of where the bundled
tune leaves it; a storm of events at one instant costs the worker no more than a moment.
Each file is opened and played to its end in a process of its own (tune_memory_probe), so
peaks do not mix."""

import os
import random
import shutil
import struct
import tempfile
import subprocess
import unittest

PROBE = os.environ.get("VARLO_TUNE_MEMORY_PROBE", "")
TUNE = os.environ.get("VARLO_TUNE", "")

MIB = 1024
# Under AddressSanitizer the memory a process holds is mostly the sanitizer's (shadow memory,
# freed blocks held back): there the tunes are still played and their outcomes checked,
# but not the bounds.
CHECK_BOUNDS = os.environ.get("VARLO_SANITIZED", "") != "1"
PEAK_ALLOWANCE_KIB = 64 * MIB   # over the bundled tune's peak, while playing
AFTER_ALLOWANCE_KIB = 4 * MIB   # over what the bundled tune leaves resident once it has ended
MOMENT_S = 1.0                  # the worker's processor time for a tune that lasts no time
MAX_FILE_BYTES = int(subprocess.run([PROBE, "--limits"], capture_output=True, text=True, check=True)
                     .stdout.split("=")[1]) if PROBE else 0

OK = 0
NO_TUNE = 4  # audio::MciError::kNoTune: the diagnostics say why


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def midi_file(*tracks, division=480):
    """A Standard MIDI File around the given event streams, each closed with End of Track."""
    out = b"MThd" + struct.pack(">IHHH", 6, 0 if len(tracks) == 1 else 1, len(tracks), division)
    for events in tracks:
        events = bytes(events) + b"\x00\xff\x2f\x00"
        out += b"MTrk" + struct.pack(">I", len(events)) + events
    return out


def note_ons(count):
    """`count` note-ons at the very start, in running status: three bytes each."""
    events = bytearray(b"\x00\xc0\x00\x00\x90\x3c\x64")
    for i in range(count - 1):
        events += bytes((0, i % 128, 100))
    return events


def channel_pressures(count):
    """`count` channel pressure messages at the start: two bytes each, the densest events."""
    events = bytearray(b"\x00\xd0\x40")
    events += b"\x00\x40" * (count - 1)
    return events


def dense_melody(pairs):
    """A note switched on and off on every tick, `pairs` times: at 480 ticks a quarter note
    and 120 beats a minute, 100,000 pairs last three and a half minutes."""
    events = bytearray(b"\x00\xc0\x00\x00\x90\x3c\x40")
    for i in range(pairs):
        key = 48 + i % 24
        events += bytes((1, key, 90, 1, key, 0))
    return events


def program_storm(count):
    """`count` program changes at one instant, switching channel 0 between piano and strings,
    in running status: two bytes each."""
    events = bytearray(b"\x00\xc0\x00")
    for i in range(count - 1):
        events += bytes((0, 48 if i % 2 == 0 else 0))
    return events


def heard_program_storm(pairs):
    """Program changes at one instant, each heard by a note that starts after it, the
    instrument switching between piano and strings every time: seven bytes a pair."""
    events = bytearray()
    for i in range(pairs):
        events += bytes((0, 0xC0, 48 if i % 2 else 0, 0, 0x90, 60, 100))
    return events


def every_instrument():
    """Every program on channel 0 and every drum kit on channel 9, each heard by a note."""
    events = bytearray()
    for channel in (0, 9):
        for program in range(128):
            events += bytes((0, 0xC0 | channel, program, 0, 0x90 | channel, 60, 100, 0, 0x80 | channel, 60, 0))
    return events


def every_tuning_table():
    """A tuning message (one note's, by bank and program) for every bank and program: the
    synthesizer keeps a table of 128 pitches for each."""
    events = bytearray()
    for bank in range(128):
        for program in range(128):
            events += b"\x00\xf0\x0c\x7f\x7f\x08\x07" + bytes((bank, program, 1, 60, 60, 0, 0)) + b"\xf7"
    return events


def system_exclusive(length):
    return b"\x00\xf0" + vlq(length) + b"\x7e" * (length - 1) + b"\xf7"


def text_event(length):
    return b"\x00\xff\x01" + vlq(length) + b"t" * length


def largest_count(bytes_each, overhead=64):
    """How many events of `bytes_each` bytes fit in a file just under the size limit."""
    return (MAX_FILE_BYTES - overhead) // bytes_each


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def measure(path):
    """(open result, played to its end, peak KiB, KiB resident after the end, the worker's
    processor time in seconds) of one file."""
    result = subprocess.run([PROBE, path], capture_output=True, text=True, timeout=600, check=True)
    fields = dict(item.split("=") for item in result.stdout.split())
    return (int(fields["open"]), fields["played"] == "1", int(fields["peak_kib"]), int(fields["after_kib"]),
            float(fields["worker_cpu_s"]))


class TuneMemory(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="varlo-tune-memory-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_every_accepted_tune_stays_within_the_bounds(self):
        code, played, base_peak, base_after, _ = measure(TUNE)
        self.assertEqual((code, played), (OK, True), "the bundled tune plays")

        with open(TUNE, "rb") as f:
            tune = f.read()
        second_track = tune.index(b"MTrk", tune.index(b"MTrk") + 4)
        corrupted = bytearray(tune)
        corrupted[second_track] ^= 0xFF
        generator = random.Random(12345)
        absurd_header = (b"MThd" + struct.pack(">IHHH", 6, 1, 60000, 0x7FFF)).ljust(100, b"\xff")
        pressures_at_budget = 960000  # 48 bytes each in the player, and the file twice: just under budget
        tunings = every_tuning_table()
        # Every tuning table (1088 bytes each in the synthesizer, and its message 92 in the
        # player) and every instrument take about 19.5 MiB of the budget: pressures for the rest.
        pressures_beside_tunings = 575000

        def sparse(path, size):
            write(path, midi_file(note_ons(1)))
            os.truncate(path, size)

        cases = [
            # The bad files the open command refuses.
            ("missing", lambda p: None, NO_TUNE),
            ("empty", lambda p: write(p, b""), NO_TUNE),
            ("text", lambda p: write(p, b"<html>\n"), NO_TUNE),
            ("truncated", lambda p: write(p, tune[:200]), NO_TUNE),
            ("corrupted", lambda p: write(p, corrupted), NO_TUNE),
            ("random bytes", lambda p: write(p, generator.randbytes(3000)), NO_TUNE),
            ("absurd header", lambda p: write(p, absurd_header), NO_TUNE),
            ("directory", os.mkdir, NO_TUNE),
            ("fifo", os.mkfifo, NO_TUNE),
            ("huge, sparse", lambda p: sparse(p, 17 * 1024 * 1024), NO_TUNE),
            # Costly files: refused when they cannot be played within the bound.
            ("note-ons up to 16 MiB", lambda p: write(p, midi_file(note_ons((16 << 20) // 3 - 100))),
             NO_TUNE),
            ("note-ons up to the size limit", lambda p: write(p, midi_file(note_ons(largest_count(3)))), OK),
            ("channel pressures up to the size limit",
             lambda p: write(p, midi_file(channel_pressures(largest_count(2)))), NO_TUNE),
            ("channel pressures at the memory budget",
             lambda p: write(p, midi_file(channel_pressures(pressures_at_budget))), OK),
            ("channel pressures over it",
             lambda p: write(p, midi_file(channel_pressures(pressures_at_budget + 20000))), NO_TUNE),
            ("a long tune of dense notes", lambda p: write(p, midi_file(dense_melody(100000))), OK),
            ("one system exclusive up to the size limit",
             lambda p: write(p, midi_file(system_exclusive(MAX_FILE_BYTES - 100))), OK),
            ("one text up to the size limit", lambda p: write(p, midi_file(text_event(MAX_FILE_BYTES - 100))), OK),
            ("many short texts", lambda p: write(p, midi_file(b"".join(text_event(40) for _ in range(45000)))), OK),
            # The synthesizer's own tables, and the instruments' samples it keeps.
            ("every tuning table, pressures filling the file",
             lambda p: write(p, midi_file(tunings + channel_pressures((MAX_FILE_BYTES - len(tunings) - 100) // 2))),
             NO_TUNE),
            ("every tuning table and instrument, pressures up to the budget",
             lambda p: write(p, midi_file(tunings + every_instrument() + channel_pressures(pressures_beside_tunings))),
             OK),
            # Storms at one instant: the worker's time is bounded too.
            ("program changes at one instant", lambda p: write(p, midi_file(program_storm(pressures_at_budget))), OK,
             MOMENT_S),
            # A third of the file: each change is carried out, and this many cost the worker a
            # fraction of the moment (each would read the instrument's samples again, unpinned).
            ("program changes at one instant, each heard",
             lambda p: write(p, midi_file(heard_program_storm(largest_count(7) // 3))), OK, MOMENT_S),
        ]
        for name, make, expected, *moment in cases:
            with self.subTest(name):
                path = os.path.join(self.dir, name.replace(" ", "_") + ".mid")
                make(path)
                code, played, peak, after, worker_cpu = measure(path)
                self.assertEqual(code, expected)
                self.assertEqual(played, code == OK, "an accepted tune plays to its end")
                if not CHECK_BOUNDS:
                    continue
                self.assertLessEqual(peak - base_peak, PEAK_ALLOWANCE_KIB, "peak over the bundled tune's, KiB")
                self.assertLessEqual(after - base_after, AFTER_ALLOWANCE_KIB,
                                     "resident after the end over the bundled tune's, KiB")
                if moment:
                    self.assertLess(worker_cpu, moment[0], "the worker's processor time, s")


if __name__ == "__main__":
    unittest.main()
