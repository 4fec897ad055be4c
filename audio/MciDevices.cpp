#include "audio/MciDevices.h"

#include <utility>
#include <vector>

#include "audio/MediaSearch.h"
#include "audio/MidiFile.h"

namespace audio {
namespace {

std::string aliasKey(const std::string& alias) {
  std::string key = alias;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

MciError readError(ReadStatus status) {
  switch (status) {
    case ReadStatus::kOk:
      return MciError::None;
    case ReadStatus::kNotFound:
      return MciError::FileNotFound;
    case ReadStatus::kUnreadable:
      return MciError::FileUnreadable;
    case ReadStatus::kTooLarge:
      return MciError::FileTooLarge;
  }
  return MciError::FileUnreadable;
}

}  // namespace

MciDevices::MciDevices(SequencerOptions options) : options_(std::move(options)) {}

MciDevices::~MciDevices() { closeAll(); }

MciError MciDevices::execute(const MciCommand& command) {
  switch (command.verb) {
    case MciVerb::Open:
      return open(command.file, command.alias);
    case MciVerb::Play:
      return play(command.alias);
    case MciVerb::Close:
      return close(command.alias);
    case MciVerb::CloseAll:
      return closeAll();
  }
  return MciError::UnknownCommand;
}

bool MciDevices::isOpen(const std::string& alias) const {
  std::lock_guard lock(mutex_);
  return devices_.count(aliasKey(alias)) != 0;
}

// Only finds, reads and checks the file: fast enough for a window that is starting up.
// Everything slow happens on the sequencer's worker once the tune is played.
MciError MciDevices::open(const std::string& file, const std::string& alias) {
  const std::string key = aliasKey(alias);
  std::lock_guard lock(mutex_);
  if (devices_.count(key) != 0) return MciError::AliasInUse;
  FileBytes read = FindMediaFile(file, BareNameSearchDirs(), kMaxMidiFileBytes).read;
  if (read.status != ReadStatus::kOk) return readError(read.status);
  const MidiCheck check = checkMidiFile(read.bytes);
  if (!check.ok) return MciError::NotMidiFile;
  devices_.emplace(key, std::make_unique<Sequencer>(std::move(read.bytes), check.info.seconds, options_));
  return MciError::None;
}

MciError MciDevices::play(const std::string& alias) {
  std::lock_guard lock(mutex_);
  const auto found = devices_.find(aliasKey(alias));
  if (found == devices_.end()) return MciError::UnknownAlias;
  return found->second->play() ? MciError::None : MciError::PlaybackFailed;
}

MciError MciDevices::close(const std::string& alias) {
  std::unique_ptr<Sequencer> closing;
  {
    std::lock_guard lock(mutex_);
    const auto found = devices_.find(aliasKey(alias));
    if (found == devices_.end()) return MciError::UnknownAlias;
    closing = std::move(found->second);
    devices_.erase(found);
  }
  closing.reset();  // stops the sound; waits only briefly for the worker
  return MciError::None;
}

MciError MciDevices::closeAll() {
  std::map<std::string, std::unique_ptr<Sequencer>> closing;
  {
    std::lock_guard lock(mutex_);
    closing.swap(devices_);
  }
  // Ask every worker to stop before waiting on any of them.
  for (auto& [alias, sequencer] : closing) sequencer->requestStop();
  closing.clear();
  return MciError::None;
}

MciDevices& processDevices() {
  static MciDevices devices;
  return devices;
}

}  // namespace audio
