#pragma once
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

}  // namespace platform
