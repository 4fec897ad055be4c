#pragma once
// The number of files the program may have open at once (RLIMIT_NOFILE). The toolkit, the
// display connection, its event loop's wake-up pipes, its plugins and the music each hold
// some; with too few the toolkit's event loop aborts before any window is shown.

namespace platform {

// Call before the application object is made. Raises the limit the program runs under
// towards what it may use (the hard limit, up to 256), which costs nothing. If even that
// leaves fewer than the window needs, writes one line on stderr saying so and returns
// false; the music needs a few more, and without them is left out silently.
bool EnoughFileDescriptors();

}  // namespace platform
