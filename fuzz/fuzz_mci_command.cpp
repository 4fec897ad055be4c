// Media-control command strings. The input is a series of commands separated by NUL bytes,
// each sent through mciSendStringA with a reply buffer whose size comes from the byte after
// it. Every result must match a model of the one open tune (the three forms, exactly as the
// window writes them, are understood; all else is refused), only an empty reply may ever be
// written, and only inside the buffer, and a player lives exactly while a tune is open. The
// files it may open are prepared in a private working directory: a tune, a file that is
// no tune, and a folder; opening any other name that exists elsewhere is never sent.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "audio/Mci.h"
#include "audio/MediaSearch.h"
#include "audio/TunePlayer.h"

namespace {

using audio::MciError;

std::filesystem::path gWorkDir;
std::size_t gPlayers = 0;  // players alive

// Plays nothing; only counts itself.
class SilentPlayer : public audio::TunePlayer {
 public:
  SilentPlayer() { ++gPlayers; }
  ~SilentPlayer() override { --gPlayers; }
  SilentPlayer(const SilentPlayer&) = delete;
  SilentPlayer& operator=(const SilentPlayer&) = delete;
  bool Play() override { return true; }
};

void PrepareWorkDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "varlo-fuzz-mci-XXXXXX").string();
  FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr, "cannot make a working directory");
  gWorkDir = pattern;
  FUZZ_CHECK(::chdir(gWorkDir.c_str()) == 0, "cannot enter %s", gWorkDir.c_str());
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(gWorkDir, ignored);
  });
  // One quarter note of silence at the default tempo: a complete, valid tune.
  const std::uint8_t tune[] = {'M', 'T', 'h', 'd', 0,   0, 0, 6, 0, 0,    0,    1,    0,
                               96,  'M', 'T', 'r', 'k', 0, 0, 0, 4, 0x60, 0xFF, 0x2F, 0x00};
  FILE* file = std::fopen("tune.mid", "wb");
  FUZZ_CHECK(file != nullptr && std::fwrite(tune, 1, sizeof tune, file) == sizeof tune,
             "cannot write a tune");
  std::fclose(file);
  file = std::fopen("garbage.mid", "wb");
  FUZZ_CHECK(file != nullptr && std::fputs("MThd", file) >= 0, "cannot write a file");
  std::fclose(file);
  std::filesystem::create_directory("folder");
}

// The words of a command split at each space, as the window writes them.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t space = text.find(' '); space != std::string_view::npos; space = text.find(' ')) {
    words.push_back(text.substr(0, space));
    text.remove_prefix(space + 1);
  }
  words.push_back(text);
  return words;
}

// Whether opening `name` from the working directory would reach a file the model does not
// know: only the prepared names, and names found nowhere, are sent.
bool Known(std::string_view name) {
  if (name == "tune.mid" || name == "garbage.mid" || name == "folder") return true;
  if (name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) return false;
  std::error_code error;
  for (const std::filesystem::path& dir : audio::BareNameSearchDirs()) {
    if (std::filesystem::symlink_status(dir / name, error).type() != std::filesystem::file_type::not_found ||
        error) {
      return false;
    }
  }
  return true;
}

// The model: the result each command must give, or false when it must not be sent.
bool Expected(std::string_view text, std::string& open, MciError& result) {
  const std::vector<std::string_view> w = Words(text);
  for (std::string_view word : w) {
    if (word.empty()) {
      result = MciError::kUnknownCommand;
      return true;
    }
  }
  if (w.size() == 6 && w[0] == "open" && w[2] == "type" && w[3] == "sequencer" && w[4] == "alias") {
    if (!open.empty()) {
      result = MciError::kAliasInUse;
    } else if (!Known(w[1])) {
      return false;
    } else if (w[1] == "tune.mid") {
      result = MciError::kNone;
      open = w[5];
    } else {
      result = MciError::kNoTune;
    }
    return true;
  }
  if (w.size() != 2 || (w[0] != "play" && w[0] != "close")) {
    result = MciError::kUnknownCommand;
  } else if (open.empty() || w[1] != open) {
    result = MciError::kUnknownAlias;
  } else {
    result = MciError::kNone;
    if (w[0] == "close") open.clear();
  }
  return true;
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
  std::string open;  // the open tune's name, empty while none is open
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    const std::string text(input.substr(start, end - start));
    const std::uint8_t replySize = end + 1 < input.size() ? static_cast<std::uint8_t>(input[end + 1]) : 0;
    start = end + 1;
    MciError expected = MciError::kNone;
    if (!Expected(text, open, expected)) continue;

    std::array<char, 8> reply;
    reply.fill('#');
    const std::uint32_t length = replySize % (reply.size() + 1);
    const std::uint32_t code =
        audio::mciSendStringA(text.c_str(), length ? reply.data() : nullptr, length, 0);
    FUZZ_CHECK(code == static_cast<std::uint32_t>(expected), "\"%s\" gave %u, the model expects %u",
               text.c_str(), code, static_cast<unsigned>(expected));
    for (std::size_t i = 0; i < reply.size(); ++i) {
      const char written = (i == 0 && length > 0) ? '\0' : '#';
      FUZZ_CHECK(reply[i] == written, "reply byte %zu is %d for a buffer of %u", i, reply[i], length);
    }
    FUZZ_CHECK(gPlayers == (open.empty() ? 0u : 1u), "%zu players with %s open", gPlayers,
               open.empty() ? "nothing" : open.c_str());
  }
  // Every input starts with no tune open.
  if (!open.empty()) audio::mciSendStringA(("close " + open).c_str(), nullptr, 0, 0);
  FUZZ_CHECK(gPlayers == 0, "%zu players left after the close", gPlayers);
  return 0;
}
