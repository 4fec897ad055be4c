#pragma once
// Result codes of the media-control commands. 0 means success; every other value names
// the reason a command was refused. A refused command changes nothing.

#include <cstdint>

namespace audio {

enum class MciError : std::uint32_t {
  kNone = 0,

  // The command text itself.
  kEmptyCommand = 1,        // null or blank command string
  kUnknownCommand = 2,      // the first word is not a command this layer knows
  kMissingArgument = 3,     // a file name, alias or flag value is missing
  kUnexpectedArgument = 4,  // an extra word, an unknown flag or a flag given twice
  kMalformedQuotes = 5,     // an unterminated quote, or a quote inside a word
  kUnsupportedDevice = 6,   // "type" names something other than sequencer
  kReservedAlias = 7,       // "all" cannot be used as an alias

  // The alias table.
  kAliasInUse = 16,    // open with an alias that is already open
  kUnknownAlias = 17,  // play/close of an alias that is not open

  // The file given to open.
  kFileNotFound = 32,    // no such file
  kFileUnreadable = 33,  // exists but is not a readable regular file (directory, device...)
  kFileTooLarge = 34,    // larger than the size this layer is willing to read
  kNotMidiFile = 35,     // not a well-formed Standard MIDI File we can play

  // Playback.
  kPlaybackFailed = 48,  // the background player could not be started
  kInternalError = 49,   // anything unexpected (for example out of memory)
};

constexpr std::uint32_t ToCode(MciError error) { return static_cast<std::uint32_t>(error); }

}  // namespace audio
