#pragma once
// The whole program's start: everything main does, in one place, so that a benchmark
// build can run exactly the same demo with an instrument attached.

#include <functional>

namespace app {
class Form1Window;
}

// Sets up the toolkit (stderr that never blocks, its messages on it, whole scale factors
// that fit the screen, no session bus that does not answer, the application object),
// checks that the display can show the window, builds the window with its tune, lets
// `attach` add to it before it is shown, shows it and runs the event loop until the
// program ends. Without a window system, with a display that does not answer, or on a
// display that cannot show the window, it ends with one line on stderr and exit status 1
// instead; likewise when the display goes away later.
int RunDemo(int& argc, char** argv, const std::function<void(app::Form1Window&)>& attach = {});
