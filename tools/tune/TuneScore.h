#pragma once
// Compiles a tune written in our small score notation into a Standard MIDI File.
//
// The notation, one statement per line, '#' starting a comment:
//
//   title NAME...              name stored in the file (optional)
//   tempo BPM                  quarter notes per minute
//   time N/D                   time signature; every bar must fill it exactly
//   ticks N                    ticks per quarter note (optional, 480 if not given)
//   voice NAME channel C [program P] [volume V] [pan P] [velocity V] [gate G] [reverb R]
//                              C is 1-16 (10 is percussion); P is a General MIDI
//                              program number 1-128; gate is the percentage of each
//                              note's length that it sounds
//   section NAME               starts a section; lines up to "end" belong to it
//     VOICE: BAR | BAR ...     notes of one voice; several lines for a voice append
//     VOICE xN: BAR | ...      the same, repeated N times
//   end
//   song: SECTION SECTION ...  the order the sections are played in
//
// In a bar, each item is PITCH/LENGTH: pitch c4 is middle C, '#' or 'b' after the letter
// raises or lowers it (f#4, bb3); percussion voices use drum names (kick, snare, hat,
// openhat, pedalhat, crash, ride, clap, rim, tambourine, cowbell, maracas, woodhi,
// woodlo, triangle, mutetriangle). Pitches joined with '+' sound together (c4+e4+g4/2),
// r is a rest. LENGTH is 1, 2, 4, 8, 16 or 32 (whole to thirty-second note), a trailing
// '.' makes it dotted, a trailing '!' plays the note accented.
//
// Every voice gets a track of its own; every note is switched off before the tune ends,
// and every track ends with End of Track at the end of the song.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tune {

class ScoreError : public std::runtime_error {
 public:
  ScoreError(int line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}
  int Line() const { return line_; }

 private:
  int line_;
};

// Throws ScoreError naming the offending line when the score is not well formed, for
// instance a bar that does not add up to the time signature.
std::vector<std::uint8_t> CompileScore(std::string_view source);

}  // namespace tune
