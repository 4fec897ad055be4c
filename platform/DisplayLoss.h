#pragma once
// The display server going away ends the program with one line and exit status 1.
//
// On X11 the toolkit notices a lost connection in one of two ways, and says so in a
// message either way: when it reads events, after which it ends the program with exit(),
// running every destructor while other threads still work; or through the X library,
// which then writes lines of its own before it ends the program. The message is where the
// program steps in (Console.h). While the toolkit is still opening the connection, the X
// library may find it broken before the toolkit has set its own handler: there the
// program's handler steps in (Display.h).

class QString;

namespace platform {

// Whether a toolkit message says the connection to the display is lost.
bool SaysDisplayIsLost(const QString& message);

// Writes one line saying the display is lost and ends the program at once with exit
// status 1. Safe from any thread.
[[noreturn]] void EndForLostDisplay();

}  // namespace platform
