#pragma once
// The whole program's start: everything main does, in one place, so that a benchmark
// build can run exactly the same demo with an instrument attached.

#include <functional>

namespace app {
class Form1Window;
}

// Sets up the toolkit (its messages on stderr, whole scale factors, the application
// object), checks that the display can show the window, builds the window with its tune,
// lets `attach` add to it before it is shown, shows it and runs the event loop until the
// program ends. Without a window system, or on a display that cannot show the window, it
// ends with one line on stderr and exit status 1 instead.
int RunDemo(int& argc, char** argv, const std::function<void(app::Form1Window&)>& attach = {});
