"""make_screenshot.py <varlo program> <output.png>: the picture of the window in README.md.

Starts the program on a private Xvfb server (the real-window test harness), presses Start,
walks the character right and then down for a moment, and writes the window's client area
as a PNG. Run with the system's Python, which has the X library bindings:
    /usr/bin/python3 tools/screenshot/make_screenshot.py build/varlo docs/screenshot.png
"""

import os
import struct
import sys
import tempfile
import zlib

import harness


def write_png(path, rows):
    """Rows of 0xRRGGBB pixels as an 8-bit RGB PNG."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + b"".join(struct.pack(">I", p)[1:] for p in row) for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main(program, output):
    server = harness.Xvfb()
    workdir = tempfile.mkdtemp(prefix="varlo-shot-")
    try:
        varlo = harness.Varlo(server, workdir, program=os.path.abspath(program))
        varlo.click(harness.START_BUTTON)
        varlo.wait_until(lambda: not varlo.view_is_white(), "the first frame")
        varlo.focus()
        varlo.xdotool("keydown", "Right", "sleep", "0.5", "keyup", "Right",
                      "keydown", "Down", "sleep", "0.3", "keyup", "Down")
        write_png(output, varlo.capture(0, 0, *harness.CLIENT_SIZE))
        varlo.close()
        varlo.finish()
    finally:
        server.stop()
        os.rmdir(workdir)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
