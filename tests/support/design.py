"""The design's numbers (window layout, picture sizes, paces), as the build wrote them from
game/Design.h into design.json in the build folder named by VARLO_BUILD_DIR."""

import json
import os


class Rect:
    """A place and size in the window's client area, pixels."""

    def __init__(self, left, top, width, height):
        self.left, self.top, self.width, self.height = left, top, width, height

    @property
    def origin(self):
        return self.left, self.top

    @property
    def size(self):
        return self.width, self.height

    @property
    def centre(self):
        return self.left + self.width // 2, self.top + self.height // 2


def _load():
    build = os.environ.get("VARLO_BUILD_DIR", "")
    path = os.path.join(build, "design.json")
    if not build or not os.path.exists(path):
        raise RuntimeError(f"no design.json: VARLO_BUILD_DIR must name a built tree (got {build!r})")
    with open(path) as file:
        return json.load(file)


_numbers = _load()

CLIENT_SIZE = tuple(_numbers["client_size"])
CONTROLS = {name: Rect(*place) for name, place in _numbers["controls"].items()}
VIEW = CONTROLS["Front"]
SPRITE_CELL = _numbers["sprite_cell"]
TILE_SIZE = _numbers["tile_size"]
FRAME_DELAY_MS = _numbers["frame_delay_ms"]
PACES = ("Walk", "Run", "Plod")
# A step is due once more than the pace's delay has passed: steps are this many ms apart.
STEP_MS = {pace: delay + 1 for pace, delay in _numbers["pace_delay_ms"].items()}

# The furthest the character's drawn position goes: the view less one cell.
MAX_POSITION = (VIEW.width - SPRITE_CELL, VIEW.height - SPRITE_CELL)

START_BUTTON = CONTROLS["cmdRun"].centre
PAUSE_BUTTON = CONTROLS["cmdStop"].centre


def most_steps(held_seconds, pace="Walk"):
    """The most steps an arrow key held `held_seconds` can give at `pace`: one as the press
    is seen, then one each step time. A busy machine gives fewer, never more, so only this
    bound is exact; the least a test can ask of a walk is one step."""
    return int(held_seconds * 1000 // STEP_MS[pace]) + 1


def option_point(pace):
    """A point on the indicator of a pace option, where a click chooses it."""
    place = CONTROLS["opt" + pace]
    return place.left + 7, place.top + place.height // 2
