#pragma once
// The table of open tunes behind the command strings, keyed by alias.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "audio/MciCommand.h"
#include "audio/MciError.h"
#include "audio/TunePlayer.h"

namespace audio {

class MciDevices {
 public:
  // Every tune opened through this table is played by a player `players` makes.
  explicit MciDevices(TunePlayerFactory players);
  ~MciDevices();  // closes whatever is still open
  MciDevices(const MciDevices&) = delete;
  MciDevices& operator=(const MciDevices&) = delete;

  // Carries out a parsed command. Aliases compare without regard to ASCII case. Safe to
  // call from several threads.
  MciError Execute(const MciCommand& command);

 private:
  MciError Open(const std::string& file, const std::string& alias);
  MciError Play(const std::string& alias);
  MciError Close(const std::string& alias);
  MciError CloseAll();

  TunePlayerFactory players_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<TunePlayer>> devices_;
};

// The process-wide table mciSendStringA uses. Its tunes are played by the players set
// with UseTunePlayers; until some are set, no tune can be opened.
MciDevices& ProcessDevices();

// Sets the players of the process-wide table: once, at start, before the first command.
void UseTunePlayers(TunePlayerFactory players);

}  // namespace audio
