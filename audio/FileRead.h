#pragma once
// Reading a whole file safely: regular files only, never blocking, within a size limit.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace audio {

enum class ReadStatus {
  kOk,
  kNotFound,    // nothing by that name (or a path through something that is not a folder)
  kUnreadable,  // there, but not a regular file that can be opened and read
  kTooLarge,    // a regular file larger than the limit
};

struct FileBytes {
  ReadStatus status = ReadStatus::kNotFound;
  std::vector<std::uint8_t> bytes;  // the whole file when status is kOk
};

// Reads a whole regular file, opened for reading only. Never blocks on FIFOs or devices:
// anything but a regular file is kUnreadable, as is a file the process may not read or a
// link that cannot be followed. Files over maxBytes are kTooLarge.
FileBytes ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace audio
