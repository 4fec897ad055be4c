#pragma once
// The table of open devices behind the command strings, keyed by alias.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "audio/MciCommand.h"
#include "audio/MciError.h"
#include "audio/Sequencer.h"

namespace audio {

class MciDevices {
 public:
  // Every sequencer opened through this table gets these options.
  explicit MciDevices(SequencerOptions options = {});
  ~MciDevices();  // closes whatever is still open
  MciDevices(const MciDevices&) = delete;
  MciDevices& operator=(const MciDevices&) = delete;

  // Carries out a parsed command. Safe to call from several threads.
  MciError Execute(const MciCommand& command);

  // Aliases compare without regard to ASCII case.
  bool IsOpen(const std::string& alias) const;

 private:
  MciError Open(const std::string& file, const std::string& alias);
  MciError Play(const std::string& alias);
  MciError Close(const std::string& alias);
  MciError CloseAll();

  SequencerOptions options_;
  mutable std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Sequencer>> devices_;
};

// The process-wide table used by mciSendStringA.
MciDevices& ProcessDevices();

}  // namespace audio
