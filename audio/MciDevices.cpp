/*
 * Keeps the open tunes in a map from lower-cased alias to player, guarded by one mutex, and routes
 * each parsed command to Open, Play, Close or CloseAll. Open searches for, reads and checks the
 * MIDI file and asks the factory for a player before inserting it. Closing moves players out of
 * the map under the lock and destroys them after releasing it, so waiting for a player to finish
 * holds no lock. The process-wide table reads its factory from a separately locked global on each
 * open, so the factory set by UseTunePlayers is the one used from then on.
 */
#include "audio/MciDevices.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "audio/Diagnostics.h"
#include "audio/MediaSearch.h"
#include "audio/MidiFile.h"

namespace audio {
namespace {

// Folds only ASCII A to Z, so "Tune" and "TUNE" share the key "tune"; every other byte compares
// exactly.
std::string AliasKey(const std::string& alias) {
  std::string key = alias;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

MciError ReadError(ReadStatus status) {
  switch (status) {
    case ReadStatus::kOk:
      return MciError::kNone;
    case ReadStatus::kNotFound:
      return MciError::kFileNotFound;
    case ReadStatus::kUnreadable:
      return MciError::kFileUnreadable;
    case ReadStatus::kTooLarge:
      return MciError::kFileTooLarge;
  }
  // Reached only for a value outside the enumerators.
  return MciError::kFileUnreadable;
}

// Why a candidate was not read, in words.
std::string ReadProblem(ReadStatus status) {
  switch (status) {
    case ReadStatus::kOk:
      break;
    case ReadStatus::kNotFound:
      return "not there";
    case ReadStatus::kUnreadable:
      return "not a regular file this user can read";
    case ReadStatus::kTooLarge:
      return "larger than the " + std::to_string(kMaxMidiFileBytes >> 20) + " MiB a tune may have";
  }
  return "unreadable";
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

std::mutex gPlayersMutex;
TunePlayerFactory gPlayers;

}  // namespace

MciDevices::MciDevices(TunePlayerFactory players) : players_(std::move(players)) {}

MciDevices::~MciDevices() { CloseAll(); }

MciError MciDevices::Execute(const MciCommand& command) {
  switch (command.verb) {
    case MciVerb::kOpen:
      return Open(command.file, command.alias);
    case MciVerb::kPlay:
      return Play(command.alias);
    case MciVerb::kClose:
      return Close(command.alias);
    case MciVerb::kCloseAll:
      return CloseAll();
  }
  return MciError::kUnknownCommand;
}

// Only finds, reads and checks the file: fast enough for a window that is starting up.
// Everything slow happens in the player once the tune is played.
MciError MciDevices::Open(const std::string& file, const std::string& alias) {
  const std::string key = AliasKey(alias);
  std::lock_guard lock(mutex_);
  // The alias is checked before any file is touched, and the lock stays held through the search,
  // so two opens of one alias cannot both insert.
  if (devices_.count(key) != 0) return MciError::kAliasInUse;
  FoundFile found = FindMediaFile(file, BareNameSearchDirs(), kMaxMidiFileBytes);
  for (const PassedOver& candidate : found.passedOver)
    Diagnose(file + ": passed over " + candidate.path.string() + ": " + ReadProblem(candidate.status));
  if (found.read.status != ReadStatus::kOk) {
    if (found.read.status == ReadStatus::kTooLarge) {
      Diagnose(file + ": refused " + found.path.string() + ": " + ReadProblem(found.read.status));
    } else {
      Diagnose(file + ": no tune: nothing by that name could be read");
    }
    return ReadError(found.read.status);
  }
  const MidiCheck check = CheckMidiFile(found.read.bytes);
  if (!check.ok) {
    Diagnose(file + ": refused " + found.path.string() + ": " + std::string(check.problem));
    return MciError::kNotMidiFile;
  }
  std::unique_ptr<TunePlayer> player = players_ ? players_(std::move(found.read.bytes), check.info) : nullptr;
  if (!player) {
    Diagnose(file + ": no player for tunes in this program");
    return MciError::kPlaybackFailed;
  }
  devices_.emplace(key, std::move(player));
  Diagnose(file + ": opened " + found.path.string() + ", " + Seconds(check.info.seconds) + " long");
  return MciError::kNone;
}

MciError MciDevices::Play(const std::string& alias) {
  std::lock_guard lock(mutex_);
  const auto found = devices_.find(AliasKey(alias));
  if (found == devices_.end()) return MciError::kUnknownAlias;
  if (found->second->Play()) return MciError::kNone;
  Diagnose(alias + ": the tune's player could not be started");
  return MciError::kPlaybackFailed;
}

MciError MciDevices::Close(const std::string& alias) {
  std::unique_ptr<TunePlayer> closing;
  {
    std::lock_guard lock(mutex_);
    const auto found = devices_.find(AliasKey(alias));
    if (found == devices_.end()) return MciError::kUnknownAlias;
    // Moved out under the lock but destroyed after it, so other threads' commands can proceed
    // while this player stops.
    closing = std::move(found->second);
    devices_.erase(found);
  }
  closing.reset();  // stops the sound; waits only briefly for the player
  return MciError::kNone;
}

MciError MciDevices::CloseAll() {
  std::map<std::string, std::unique_ptr<TunePlayer>> closing;
  {
    std::lock_guard lock(mutex_);
    closing.swap(devices_);
  }
  // Ask every player to stop before waiting on any of them.
  for (auto& [alias, player] : closing) player->Stop();
  closing.clear();
  return MciError::kNone;
}

MciDevices& ProcessDevices() {
  // The lambda copies the global factory under its own lock and calls the copy unlocked, so making
  // a player does not hold gPlayersMutex; with no factory set it yields null and Open reports
  // kPlaybackFailed.
  static MciDevices devices([](std::vector<std::uint8_t> tune, const MidiFileInfo& info) {
    TunePlayerFactory players;
    {
      std::lock_guard lock(gPlayersMutex);
      players = gPlayers;
    }
    return players ? players(std::move(tune), info) : nullptr;
  });
  return devices;
}

void UseTunePlayers(TunePlayerFactory players) {
  std::lock_guard lock(gPlayersMutex);
  gPlayers = std::move(players);
}

}  // namespace audio
