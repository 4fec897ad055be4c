#include "audio/Mci.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "audio/Diagnostics.h"
#include "audio/MediaSearch.h"
#include "audio/MidiFile.h"

namespace audio {
namespace {

// The command's words, split at each space. Two spaces in a row, or one at either end,
// make an empty word, which no command has.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t space = text.find(' '); space != std::string_view::npos; space = text.find(' ')) {
    words.push_back(text.substr(0, space));
    text.remove_prefix(space + 1);
  }
  words.push_back(text);
  return words;
}

// Why a candidate was not read, in words.
std::string ReadProblem(ReadStatus status) {
  switch (status) {
    case ReadStatus::kNotFound:
      return "not there";
    case ReadStatus::kTooLarge:
      return "larger than the " + std::to_string(kMaxMidiFileBytes >> 20) + " MiB a tune may have";
    default:
      return "not a regular file this user can read";
  }
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

MediaControl& ProcessTune() {
  static MediaControl control{TunePlayerFactory{}};
  return control;
}

}  // namespace

MediaControl::MediaControl(TunePlayerFactory players) : players_(std::move(players)) {}

MciError MediaControl::Send(std::string_view command) {
  const std::vector<std::string_view> words = Words(command);
  if (std::find(words.begin(), words.end(), std::string_view()) != words.end())
    return MciError::kUnknownCommand;
  if (words.size() == 6 && words[0] == "open" && words[2] == "type" && words[3] == "sequencer" &&
      words[4] == "alias") {
    return Open(words[1], words[5]);
  }
  if (words.size() != 2 || (words[0] != "play" && words[0] != "close")) return MciError::kUnknownCommand;
  if (!player_ || words[1] != alias_) return MciError::kUnknownAlias;
  if (words[0] == "close") {
    player_.reset();  // stops the sound; waits only briefly for the player
    return MciError::kNone;
  }
  if (player_->Play()) return MciError::kNone;
  Diagnose(alias_ + ": the tune's player could not be started");
  return MciError::kPlaybackFailed;
}

// Only finds, reads and checks the file: fast enough for a window that is starting up.
// Everything slow happens in the player once the tune is played.
MciError MediaControl::Open(std::string_view fileName, std::string_view alias) {
  if (player_) return MciError::kAliasInUse;
  const std::string file(fileName);
  FoundFile found = FindMediaFile(file, BareNameSearchDirs(), kMaxMidiFileBytes);
  for (const PassedOver& candidate : found.passedOver)
    Diagnose(file + ": passed over " + candidate.path.string() + ": " + ReadProblem(candidate.status));
  if (found.read.status == ReadStatus::kTooLarge) {
    Diagnose(file + ": refused " + found.path.string() + ": " + ReadProblem(found.read.status));
    return MciError::kNoTune;
  }
  if (found.read.status != ReadStatus::kOk) {
    Diagnose(file + ": no tune: nothing by that name could be read");
    return MciError::kNoTune;
  }
  const MidiCheck check = CheckMidiFile(found.read.bytes);
  if (!check.ok) {
    Diagnose(file + ": refused " + found.path.string() + ": " + std::string(check.problem));
    return MciError::kNoTune;
  }
  player_ = players_ ? players_(std::move(found.read.bytes), check.info) : nullptr;
  if (!player_) {
    Diagnose(file + ": no player for tunes in this program");
    return MciError::kPlaybackFailed;
  }
  alias_ = alias;
  Diagnose(file + ": opened " + found.path.string() + ", " + Seconds(check.info.seconds) + " long");
  return MciError::kNone;
}

void UseTunePlayers(TunePlayerFactory players) { ProcessTune() = MediaControl(std::move(players)); }

std::uint32_t mciSendStringA(const char* command, char* returnBuffer, std::uint32_t returnLength,
                             std::uintptr_t /*callbackWindow*/) {
  if (returnBuffer != nullptr && returnLength > 0) returnBuffer[0] = '\0';
  if (command == nullptr) return static_cast<std::uint32_t>(MciError::kUnknownCommand);
  try {
    return static_cast<std::uint32_t>(ProcessTune().Send(command));
  } catch (...) {
    // Short of memory: the window ignores results, but it must never see an exception.
    return static_cast<std::uint32_t>(MciError::kPlaybackFailed);
  }
}

}  // namespace audio
