#pragma once
// Parsing of media-control command strings into commands. Pure: no files, no devices.
//
// Accepted forms (keywords in any case, words separated by any amount of blanks):
//   open FILE type sequencer alias NAME     ("type" and "alias" may come in either order)
//   play NAME
//   close NAME
//   close all
// FILE and NAME are single words, or double-quoted when they contain blanks.

#include <string>
#include <string_view>

#include "audio/MciError.h"

namespace audio {

enum class MciVerb { kOpen, kPlay, kClose, kCloseAll };

struct MciCommand {
  MciVerb verb = MciVerb::kClose;
  std::string file;   // open only: the file name as written (quotes removed)
  std::string alias;  // open, play, close: the alias as written
  bool operator==(const MciCommand&) const = default;
};

struct ParsedMciCommand {
  MciError error = MciError::kNone;  // None when `command` is valid
  MciCommand command;
};

ParsedMciCommand ParseMciCommand(std::string_view text);

}  // namespace audio
