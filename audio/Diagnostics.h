#pragma once
// Why the music does or does not play, in words, for a user who asks for it (the program
// turns this on with the toolkit's logging switch). The music layer says one line per
// fact: each place a tune was looked for and passed over, a file refused and why, the
// synthesizer missing or short of memory, the tune starting and ending. The lines go to a
// sink the program sets; with none set, nothing is said.

#include <functional>
#include <string>

namespace audio {

// Takes one line, without a line break.
using DiagnosticsSink = std::function<void(const std::string& line)>;

// Sets where the lines go; an empty sink says nothing. Safe from any thread, and a sink
// is called by one thread at a time.
void SetDiagnosticsSink(DiagnosticsSink sink);

// Says one line, when a sink is set. Safe from any thread, also while the process exits.
void Diagnose(const std::string& line);

}  // namespace audio
