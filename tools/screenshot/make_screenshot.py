"""make_screenshot.py <varlo program> <output.png>: the picture of the window in README.md.

Starts the program on a private Xvfb server (the real-window test harness), presses Start,
walks the character right and then down for a moment, and writes the window's client area
as a PNG. Run with the system's Python, which has the X library bindings:
    /usr/bin/python3 tools/screenshot/make_screenshot.py build/varlo docs/screenshot.png
"""

import os
import sys
import tempfile

from PIL import Image

import harness


def write_png(path, rows):
    """Rows of 0xRRGGBB pixels as an 8-bit RGB PNG."""
    picture = Image.new("RGB", (len(rows[0]), len(rows)))
    picture.putdata([((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF) for row in rows for p in row])
    picture.save(path, optimize=True)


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
