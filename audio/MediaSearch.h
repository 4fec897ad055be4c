#pragma once
// Where a media file named without a directory is looked for, and the first place that
// holds one that can be read.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/FileRead.h"

namespace audio {

// Where a file name without a directory part is looked for, in order: the current
// directory, then the directory holding the running executable, then the installed data
// folder <exe dir>/../share/varlo (the last two when the executable can be found).
std::vector<std::filesystem::path> BareNameSearchDirs();

// A candidate that could not be opened and read, and why.
struct PassedOver {
  std::filesystem::path path;
  ReadStatus status;  // kNotFound or kUnreadable
};

struct FoundFile {
  std::filesystem::path path;  // the candidate read, or the first one when none could be
  FileBytes read;
  std::vector<PassedOver> passedOver;  // the candidates tried that could not be read, in order
};

// A name with a directory part is read as given. A bare name is looked for in each search
// directory in turn: the first candidate that can be opened and read as a regular file is
// the one (one over maxBytes counts too: it is found, and reported kTooLarge); a candidate
// that cannot be (missing, unreadable, a folder, FIFO or device, a link loop) is passed
// over. When no candidate can be read, the status is kNotFound if none of them exists and
// kUnreadable otherwise.
FoundFile FindMediaFile(const std::string& name, const std::vector<std::filesystem::path>& searchDirs,
                        std::size_t maxBytes);

}  // namespace audio
