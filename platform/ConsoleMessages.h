#pragma once
// What the toolkit may write on stderr. Its messages go through one handler that writes at
// most a few lines in a whole run: a fault that repeats on every frame (a paint failing on
// every pass of the run loop) must not become an endless stream, which would also block
// the program once a pipe nobody reads is full. The program's own diagnostics, which the
// user turns on (Diagnostics.h), are written apart, each on one line and never counted.

namespace platform {

// Installs the handler; call before the application object is created. Messages from the
// application's start are held back until StartupSucceeded(). A start that fails for want
// of a window system (no display, or one that cannot be reached) ends the program with
// one line saying so and exit status 1, instead of the toolkit's abort; so does a message
// saying the display connection is lost, at any time (see DisplayLoss.h).
void InstallConsoleMessages();

// The application object exists: messages held back so far are written.
void StartupSucceeded();

}  // namespace platform
