// Small Standard MIDI Files made in memory for the browser tests, as tests/support/MidiFiles.h
// makes them for the C++ ones.

// A variable-length quantity: seven bits a byte, the first bytes flagged.
export function vlq(value) {
  const bytes = [value & 0x7f];
  for (let rest = value >>> 7; rest > 0; rest >>>= 7) bytes.unshift((rest & 0x7f) | 0x80);
  return bytes;
}

// A format 0 file at 480 ticks a quarter note (a quarter is half a second at the default
// tempo) of `events`, bytes with their delta times; End of Track is added.
export function midiFile(events) {
  const track = [...events, 0x00, 0xff, 0x2f, 0x00];
  const length = [24, 16, 8, 0].map((shift) => (track.length >>> shift) & 0xff);
  return Buffer.from([0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, 0x01, 0xe0,
    0x4d, 0x54, 0x72, 0x6b, ...length, ...track]);
}

// A note on channel 1 with the given program: on at once, off after `ticks`.
export const noteEvents = (program, key, ticks) =>
  [0x00, 0xc0, program, 0x00, 0x90, key, 100, ...vlq(ticks), 0x80, key, 0];
