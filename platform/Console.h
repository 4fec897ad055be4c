#pragma once
// What the program writes on stderr: standard error that nobody reads must neither stop nor
// kill the program, the toolkit's own messages are kept to a few lines, and the program's
// diagnostics are said on request.

// Standard error that nobody reads must neither stop nor kill the program.

namespace platform {

// Call first thing in main's thread. Ignores SIGPIPE, so writing to a pipe whose reader
// has gone fails instead of ending the program. When stderr is a pipe or a terminal, it
// is opened again as a file description of the program's own that never blocks, so a
// write to a full pipe, or to a terminal whose output is held, is dropped instead of
// waiting; the description the program was given, which a shell or other programs
// share, keeps its flags. A regular file never blocks, and a socket cannot be opened
// again: those stay as they are.
void KeepErrorOutputFromBlocking();

// What the toolkit may write on stderr. Its messages go through one handler that writes at
// most a few lines in a whole run: a fault that repeats on every frame (a paint failing on
// every pass of the run loop) must not become an endless stream, which would also block
// the program once a pipe nobody reads is full. The program's own diagnostics, which the
// user turns on (audio/Diagnostics.h), are written apart, each on one line and never counted.

// Installs the handler; call before the application object is created. Messages from the
// application's start are held back until StartupSucceeded(). A start that fails for want
// of a window system (no display, or one that cannot be reached) ends the program with
// one line saying so and exit status 1, instead of the toolkit's abort; so does a message
// saying the display connection is lost, at any time (see DisplayLoss.h).
void InstallConsoleMessages();

// The application object exists: messages held back so far are written.
void StartupSucceeded();

// The program's diagnostics, on request: turned on with the toolkit's logging switch,
// QT_LOGGING_RULES="varlo.*.debug=true", each subsystem says what it does in a logging
// category of its own. Off, as by default, nothing is said.

// Sends the music layer's lines to the "varlo.music" category's debug messages, if that
// category's debug messages are turned on. Call after the application object exists.
void SayMusicDiagnostics();

}  // namespace platform
