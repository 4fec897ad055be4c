#pragma once
// Result codes of the media-control commands. 0 means success; every other value names
// the reason a command was refused. A refused command changes nothing.

#include <cstdint>

namespace audio {

enum class MciError : std::uint32_t {
  None = 0,

  // The command text itself.
  EmptyCommand = 1,        // null or blank command string
  UnknownCommand = 2,      // the first word is not a command this layer knows
  MissingArgument = 3,     // a file name, alias or flag value is missing
  UnexpectedArgument = 4,  // an extra word, an unknown flag or a flag given twice
  MalformedQuotes = 5,     // an unterminated quote, or a quote inside a word
  UnsupportedDevice = 6,   // "type" names something other than sequencer
  ReservedAlias = 7,       // "all" cannot be used as an alias

  // The alias table.
  AliasInUse = 16,    // open with an alias that is already open
  UnknownAlias = 17,  // play/close of an alias that is not open

  // The file given to open.
  FileNotFound = 32,    // no such file
  FileUnreadable = 33,  // exists but is not a readable regular file (directory, device...)
  FileTooLarge = 34,    // larger than the size this layer is willing to read
  NotMidiFile = 35,     // not a well-formed Standard MIDI File we can play

  // Playback.
  PlaybackFailed = 48,  // the background player could not be started
  InternalError = 49,   // anything unexpected (for example out of memory)
};

constexpr std::uint32_t toCode(MciError error) { return static_cast<std::uint32_t>(error); }

}  // namespace audio
