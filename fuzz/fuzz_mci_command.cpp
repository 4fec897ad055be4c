// Media-control command strings. The input is a series of commands separated by NUL bytes,
// each sent through mciSendStringA with a reply buffer whose size comes from the byte after
// it. Checked, with no model of how the command layer reads a text: nothing crashes; only
// an empty reply is ever written, and only inside the buffer; the three texts the window
// sends get their known answers; a text of none of the three forms (Mci.h) is an unknown
// command; a refused command changes nothing; a player lives exactly while a tune is open,
// and only the open tune's name plays or closes it. The files it may open are prepared in
// a private working directory: a tune, a file that is no tune, and a folder; opening any
// other name that exists elsewhere is never sent.

#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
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

// The texts the window sends.
constexpr std::string_view kOpen = "open tune.mid type sequencer alias tune";
constexpr std::string_view kPlay = "play tune";
constexpr std::string_view kClose = "close tune";

// A word of a form: not empty, no space.
bool IsWord(std::string_view word) { return !word.empty() && word.find(' ') == std::string_view::npos; }

// The command texts of the three forms, by their fixed words: the file (for open) and the
// name they give.
struct Form {
  std::string_view command;  // "open", "play" or "close"
  std::string_view file;
  std::string_view name;
};

std::optional<Form> FormOf(std::string_view text) {
  for (std::string_view command : {"play", "close"}) {
    if (text.starts_with(command) && text.substr(command.size()).starts_with(' ')) {
      const std::string_view name = text.substr(command.size() + 1);
      if (IsWord(name)) return Form{command, {}, name};
    }
  }
  constexpr std::string_view kMiddle = " type sequencer alias ";
  if (!text.starts_with("open ")) return std::nullopt;
  text.remove_prefix(5);
  const std::size_t middle = text.find(kMiddle);
  if (middle == std::string_view::npos) return std::nullopt;
  const std::string_view file = text.substr(0, middle);
  const std::string_view name = text.substr(middle + kMiddle.size());
  if (!IsWord(file) || !IsWord(name)) return std::nullopt;
  return Form{"open", file, name};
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
    const std::optional<Form> form = FormOf(text);
    if (form && form->command == "open" && !Known(form->file)) continue;

    std::array<char, 8> reply;
    reply.fill('#');
    const std::uint32_t length = replySize % (reply.size() + 1);
    const std::size_t playersBefore = gPlayers;
    const auto code = static_cast<MciError>(
        audio::mciSendStringA(text.c_str(), length ? reply.data() : nullptr, length, 0));
    for (std::size_t i = 0; i < reply.size(); ++i) {
      const char written = (i == 0 && length > 0) ? '\0' : '#';
      FUZZ_CHECK(reply[i] == written, "reply byte %zu is %d for a buffer of %u", i, reply[i], length);
    }

    if (text == kOpen) {
      const MciError known = open.empty() ? MciError::kNone : MciError::kAliasInUse;
      FUZZ_CHECK(code == known, "\"%s\" gave %u with %s open", text.c_str(), static_cast<unsigned>(code),
                 open.empty() ? "nothing" : open.c_str());
    } else if (text == kPlay || text == kClose) {
      const MciError known = open == "tune" ? MciError::kNone : MciError::kUnknownAlias;
      FUZZ_CHECK(code == known, "\"%s\" gave %u with %s open", text.c_str(), static_cast<unsigned>(code),
                 open.empty() ? "nothing" : open.c_str());
    } else if (!form) {
      FUZZ_CHECK(code == MciError::kUnknownCommand, "\"%s\", of no form, gave %u", text.c_str(),
                 static_cast<unsigned>(code));
    }
    if (code != MciError::kNone) {
      FUZZ_CHECK(gPlayers == playersBefore, "the refused \"%s\" changed the players", text.c_str());
    } else {
      FUZZ_CHECK(form.has_value(), "\"%s\", of no form, was carried out", text.c_str());
      if (form->command == "open") {
        FUZZ_CHECK(open.empty(), "\"%s\" opened a second tune", text.c_str());
        open = form->name;
      } else {
        FUZZ_CHECK(form->name == open, "\"%s\" was carried out with %s open", text.c_str(),
                   open.empty() ? "nothing" : open.c_str());
        if (form->command == "close") open.clear();
      }
    }
    FUZZ_CHECK(gPlayers == (open.empty() ? 0u : 1u), "%zu players with %s open", gPlayers,
               open.empty() ? "nothing" : open.c_str());
  }
  // Every input starts with no tune open.
  if (!open.empty()) audio::mciSendStringA(("close " + open).c_str(), nullptr, 0, 0);
  FUZZ_CHECK(gPlayers == 0, "%zu players left after the close", gPlayers);
  return 0;
}
