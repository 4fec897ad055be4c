#include "audio/MediaSearch.h"

#include <system_error>

namespace audio {

std::vector<std::filesystem::path> BareNameSearchDirs() {
  std::vector<std::filesystem::path> dirs;
  std::error_code error;
  std::filesystem::path cwd = std::filesystem::current_path(error);
  if (!error) dirs.push_back(std::move(cwd));
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && exe.has_parent_path()) {
    const std::filesystem::path exeDir = exe.parent_path();
    dirs.push_back(exeDir);
    // The installed data folder, <prefix>/share/varlo beside <prefix>/bin: found from the
    // executable rather than a fixed prefix, so a moved or unpacked install still works.
    dirs.push_back(exeDir.parent_path() / "share" / "varlo");
  }
  return dirs;
}

FoundFile FindMediaFile(const std::string& name, const std::vector<std::filesystem::path>& searchDirs,
                        std::size_t maxBytes) {
  if (name.find('/') != std::string::npos || searchDirs.empty()) {
    return FoundFile{name, ReadWholeFile(name, maxBytes)};
  }
  bool anyExists = false;
  for (const std::filesystem::path& dir : searchDirs) {
    FoundFile candidate{dir / name, ReadWholeFile(dir / name, maxBytes)};
    switch (candidate.read.status) {
      case ReadStatus::kOk:
      case ReadStatus::kTooLarge:
        return candidate;
      case ReadStatus::kUnreadable:
        anyExists = true;
        break;
      case ReadStatus::kNotFound:
        break;
    }
  }
  FoundFile none{searchDirs.front() / name, {}};
  none.read.status = anyExists ? ReadStatus::kUnreadable : ReadStatus::kNotFound;
  return none;
}

}  // namespace audio
