#pragma once
// The program's diagnostics, on request: turned on with the toolkit's logging switch,
// QT_LOGGING_RULES="varlo.*.debug=true", each subsystem says what it does in a logging
// category of its own. Off, as by default, nothing is said.

namespace platform {

// Sends the music layer's lines to the "varlo.music" category's debug messages, if that
// category's debug messages are turned on. Call after the application object exists.
void SayMusicDiagnostics();

}  // namespace platform
