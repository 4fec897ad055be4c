#include "audio/MciDevices.h"

#include <utility>
#include <vector>

#include "audio/MediaSearch.h"
#include "audio/MidiFile.h"

namespace audio {
namespace {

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
  return MciError::kFileUnreadable;
}

}  // namespace

MciDevices::MciDevices(SequencerOptions options) : options_(std::move(options)) {}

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

bool MciDevices::IsOpen(const std::string& alias) const {
  std::lock_guard lock(mutex_);
  return devices_.count(AliasKey(alias)) != 0;
}

// Only finds, reads and checks the file: fast enough for a window that is starting up.
// Everything slow happens on the sequencer's worker once the tune is played.
MciError MciDevices::Open(const std::string& file, const std::string& alias) {
  const std::string key = AliasKey(alias);
  std::lock_guard lock(mutex_);
  if (devices_.count(key) != 0) return MciError::kAliasInUse;
  FileBytes read = FindMediaFile(file, BareNameSearchDirs(), kMaxMidiFileBytes).read;
  if (read.status != ReadStatus::kOk) return ReadError(read.status);
  const MidiCheck check = CheckMidiFile(read.bytes);
  if (!check.ok) return MciError::kNotMidiFile;
  devices_.emplace(key, std::make_unique<Sequencer>(std::move(read.bytes), check.info.seconds, options_));
  return MciError::kNone;
}

MciError MciDevices::Play(const std::string& alias) {
  std::lock_guard lock(mutex_);
  const auto found = devices_.find(AliasKey(alias));
  if (found == devices_.end()) return MciError::kUnknownAlias;
  return found->second->Play() ? MciError::kNone : MciError::kPlaybackFailed;
}

MciError MciDevices::Close(const std::string& alias) {
  std::unique_ptr<Sequencer> closing;
  {
    std::lock_guard lock(mutex_);
    const auto found = devices_.find(AliasKey(alias));
    if (found == devices_.end()) return MciError::kUnknownAlias;
    closing = std::move(found->second);
    devices_.erase(found);
  }
  closing.reset();  // stops the sound; waits only briefly for the worker
  return MciError::kNone;
}

MciError MciDevices::CloseAll() {
  std::map<std::string, std::unique_ptr<Sequencer>> closing;
  {
    std::lock_guard lock(mutex_);
    closing.swap(devices_);
  }
  // Ask every worker to stop before waiting on any of them.
  for (auto& [alias, sequencer] : closing) sequencer->RequestStop();
  closing.clear();
  return MciError::kNone;
}

MciDevices& ProcessDevices() {
  static MciDevices devices;
  return devices;
}

}  // namespace audio
