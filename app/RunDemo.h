#pragma once
// The whole program's start: everything main does, in one place, so that a benchmark
// build can run exactly the same demo with an instrument attached.

#include <functional>

class Form1;

// Builds the window with its tune, lets `attach` add to it before it is shown, shows it
// and runs the event loop until the program ends. A QApplication must exist.
int RunDemo(const std::function<void(Form1&)>& attach = {});
