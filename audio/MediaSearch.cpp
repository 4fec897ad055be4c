/*
 * Builds the bare-name search list and walks it: each candidate is read whole, the first that is
 * read or is too large ends the search, and missing or unreadable ones are gathered as passed
 * over.
 */
#include "audio/MediaSearch.h"

#include <system_error>
#include <utility>

namespace audio {

std::vector<std::filesystem::path> BareNameSearchDirs() {
  std::vector<std::filesystem::path> dirs;
  std::error_code error;
  std::filesystem::path cwd = std::filesystem::current_path(error);
  if (!error) dirs.push_back(std::move(cwd));
  // On Linux this link names the running executable; if it cannot be read, only the current
  // directory is searched.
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
  // With no search directories, a bare name is also read as given, relative to the current
  // directory.
  if (name.find('/') != std::string::npos || searchDirs.empty()) {
    FoundFile given{name, ReadWholeFile(name, maxBytes), {}};
    const ReadStatus status = given.read.status;
    if (status == ReadStatus::kNotFound || status == ReadStatus::kUnreadable)
      given.passedOver.push_back({name, status});
    return given;
  }
  std::vector<PassedOver> passedOver;
  bool anyExists = false;
  for (const std::filesystem::path& dir : searchDirs) {
    FoundFile candidate{dir / name, ReadWholeFile(dir / name, maxBytes), {}};
    switch (candidate.read.status) {
      case ReadStatus::kOk:
      case ReadStatus::kTooLarge:
        candidate.passedOver = std::move(passedOver);
        return candidate;
      case ReadStatus::kUnreadable:
        anyExists = true;
        break;
      case ReadStatus::kNotFound:
        break;
    }
    passedOver.push_back({std::move(candidate.path), candidate.read.status});
  }
  // Example: missing from the current directory, a folder beside the executable, missing from
  // share: anyExists is true, so the result is kUnreadable, reported at the current directory's
  // path.
  FoundFile none{searchDirs.front() / name, {}, std::move(passedOver)};
  none.read.status = anyExists ? ReadStatus::kUnreadable : ReadStatus::kNotFound;
  return none;
}

}  // namespace audio
