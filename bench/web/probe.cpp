// Linked into the browser bench's build of the program (the page, the program and this):
// the tick after which the next movement step may run. Every step schedules the next one,
// so each new value the bench reads between two passes is one step.

#include <emscripten/emscripten.h>

#include "game/Move.h"

extern "C" EMSCRIPTEN_KEEPALIVE int ProbeNextMoveTime() { return Move::State.NextMoveTime; }
