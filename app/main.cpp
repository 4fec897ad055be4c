// Starts the demo: one window, its tune, and the toolkit's event loop.

#include "app/RunDemo.h"

int main(int argc, char** argv) { return RunDemo(argc, argv); }
