// Media-control command strings. The input is a series of commands separated by NUL
// bytes. Each one is parsed, and a valid parse must survive being written out again in
// its plainest form and parsed back. Each command then goes through mciSendStringA, whose
// result must match a model of the alias table, and the players alive must be exactly
// those of the open aliases; the files it may open are prepared in a private working
// directory (a tune, a non-MIDI file, an empty file, a directory, a FIFO and a file past
// the size limit). The tunes are played by silent players of this target's own (the
// audio tests and the MIDI target cover real playing). One thing is never sent: opening
// any other file that exists.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "audio/Mci.h"
#include "audio/MciCommand.h"
#include "audio/MciDevices.h"
#include "audio/MediaSearch.h"
#include "audio/MidiFile.h"
#include "audio/TunePlayer.h"

namespace {

using audio::MciError;
using audio::MciVerb;

std::filesystem::path gWorkDir;
std::vector<std::filesystem::path> gOtherDirs;  // where bare names are looked for after the working directory
// What opening each prepared name must give.
const std::map<std::string, MciError> kPrepared = {
    {"tune.mid", MciError::kNone},         {"garbage.mid", MciError::kNotMidiFile},
    {"empty.mid", MciError::kNotMidiFile}, {"folder", MciError::kFileUnreadable},
    {"fifo", MciError::kFileUnreadable},   {"huge.mid", MciError::kFileTooLarge},
};

// Players of open tunes that are alive.
std::size_t gPlayers = 0;

// Plays nothing; only counts itself.
class SilentPlayer : public audio::TunePlayer {
 public:
  SilentPlayer() { ++gPlayers; }
  ~SilentPlayer() override { --gPlayers; }
  SilentPlayer(const SilentPlayer&) = delete;
  SilentPlayer& operator=(const SilentPlayer&) = delete;
  bool Play() override { return true; }
  void Stop() override {}
};

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  FUZZ_CHECK(fd >= 0, "cannot create %s", path.c_str());
  FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "short write");
  ::close(fd);
}

void PrepareWorkDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "varlo-fuzz-mci-XXXXXX").string();
  FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "cannot make a working directory");
  gWorkDir = pattern;
  FUZZ_CHECK(::chdir(gWorkDir.c_str()) == 0, "cannot enter %s", gWorkDir.c_str());
  gOtherDirs = audio::BareNameSearchDirs();
  FUZZ_CHECK(!gOtherDirs.empty() && gOtherDirs.front() == gWorkDir,
             "the working directory is not searched first");
  gOtherDirs.erase(gOtherDirs.begin());
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(gWorkDir, ignored);
  });

  // One quarter note of silence at the default tempo: a complete, valid tune.
  WriteFile(gWorkDir / "tune.mid", {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0,    0,    1,    0,
                                    96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x60, 0xFF, 0x2F, 0x00});
  WriteFile(gWorkDir / "garbage.mid", {'M', 'T', 'h', 'd', 0xDE, 0xAD, 0xBE, 0xEF});
  WriteFile(gWorkDir / "empty.mid", {});
  std::filesystem::create_directory(gWorkDir / "folder");
  FUZZ_CHECK(::mkfifo((gWorkDir / "fifo").c_str(), 0600) == 0, "cannot make a FIFO");
  // Sparse: past the size limit without taking any space.
  WriteFile(gWorkDir / "huge.mid", {});
  std::filesystem::resize_file(gWorkDir / "huge.mid", audio::kMaxMidiFileBytes + 1);
}

bool IsRegular(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The result opening `name` must give, or nothing when the command must not be sent.
std::optional<MciError> ExpectedOpen(const std::string& name) {
  if (name.find('/') != std::string::npos) return std::nullopt;
  const auto prepared = kPrepared.find(name);
  if (prepared != kPrepared.end() && IsRegular(gWorkDir / name)) return prepared->second;
  for (const std::filesystem::path& dir : gOtherDirs) {
    if (IsRegular(dir / name)) return std::nullopt;  // a real file beside the program
  }
  if (prepared != kPrepared.end()) return prepared->second;
  struct stat info {};
  if (::stat((gWorkDir / name).c_str(), &info) == 0) return std::nullopt;
  if (errno == ENOENT) return MciError::kFileNotFound;
  if (errno == ENAMETOOLONG) return MciError::kFileUnreadable;
  return std::nullopt;
}

std::string AliasKey(std::string_view alias) {
  std::string key(alias);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return key;
}

// The plainest text for a parsed command: every name quoted, keywords in lower case.
std::string Rewrite(const audio::MciCommand& command) {
  switch (command.verb) {
    case MciVerb::kOpen:
      return "open \"" + command.file + "\" type sequencer alias \"" + command.alias + "\"";
    case MciVerb::kPlay:
      return "play \"" + command.alias + "\"";
    case MciVerb::kClose:
      return "close \"" + command.alias + "\"";
    case MciVerb::kCloseAll:
      return "close all";
  }
  return {};
}

// Sends one command with a reply buffer whose size comes from the input, and checks that
// only an empty reply is ever written, and only inside the buffer.
std::uint32_t Send(const std::string& text, std::uint8_t replySize) {
  std::array<char, 8> reply;
  reply.fill('#');
  const std::uint32_t length = replySize % (reply.size() + 1);
  const std::uint32_t code = audio::mciSendStringA(text.c_str(), length ? reply.data() : nullptr, length, 0);
  for (std::size_t i = 0; i < reply.size(); ++i) {
    const char expected = (i == 0 && length > 0) ? '\0' : '#';
    FUZZ_CHECK(reply[i] == expected, "reply byte %zu is %d for a buffer of %u", i, reply[i], length);
  }
  return code;
}

void CheckCode(std::uint32_t code, MciError expected, const std::string& text) {
  FUZZ_CHECK(code == audio::ToCode(expected), "\"%s\" gave %u, the model expects %u", text.c_str(), code,
             audio::ToCode(expected));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrepareWorkDir();
  audio::UseTunePlayers([](const std::vector<std::uint8_t>&, const audio::MidiFileInfo&) {
    return std::make_unique<SilentPlayer>();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::set<std::string> open;  // alias keys the table must hold
  std::size_t start = 0;
  while (start <= input.size()) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    const std::string text(input.substr(start, end - start));
    // The byte after the command picks the reply buffer's size.
    const std::uint8_t replySize = end + 1 < input.size() ? static_cast<std::uint8_t>(input[end + 1]) : 0;
    start = end + 1;

    const audio::ParsedMciCommand parsed = audio::ParseMciCommand(text);
    if (parsed.error != MciError::kNone) {
      CheckCode(Send(text, replySize), parsed.error, text);
      continue;
    }
    const audio::MciCommand& command = parsed.command;
    const std::string rewritten = Rewrite(command);
    const audio::ParsedMciCommand again = audio::ParseMciCommand(rewritten);
    FUZZ_CHECK(again.error == MciError::kNone && again.command == command,
               "\"%s\" parses, but its rewrite \"%s\" parses differently", text.c_str(), rewritten.c_str());

    const std::string key = AliasKey(command.alias);
    switch (command.verb) {
      case MciVerb::kOpen: {
        if (open.count(key) != 0) {
          CheckCode(Send(text, replySize), MciError::kAliasInUse, text);
          break;
        }
        const std::optional<MciError> expected = ExpectedOpen(command.file);
        if (!expected) break;
        CheckCode(Send(text, replySize), *expected, text);
        if (*expected == MciError::kNone) open.insert(key);
        break;
      }
      case MciVerb::kPlay:
        CheckCode(Send(text, replySize), open.count(key) ? MciError::kNone : MciError::kUnknownAlias, text);
        break;
      case MciVerb::kClose:
        CheckCode(Send(text, replySize), open.erase(key) ? MciError::kNone : MciError::kUnknownAlias, text);
        break;
      case MciVerb::kCloseAll:
        CheckCode(Send(text, replySize), MciError::kNone, text);
        open.clear();
        break;
    }
    FUZZ_CHECK(gPlayers == open.size(), "%zu players for %zu open aliases", gPlayers, open.size());
  }
  // Every input starts from an empty table.
  CheckCode(audio::mciSendStringA("close all", nullptr, 0, 0), MciError::kNone, "close all");
  FUZZ_CHECK(gPlayers == 0, "%zu players left after close all", gPlayers);
  return 0;
}
