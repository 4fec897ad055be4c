#include "audio/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace audio {

FileBytes ReadWholeFile(const std::filesystem::path& path, std::size_t maxBytes) {
  FileBytes result;
  // Devices are never opened: opening one can act on the device (a watchdog, a tape).
  struct stat named = {};
  if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    result.status = ReadStatus::kUnreadable;
    return result;
  }
  // O_NONBLOCK keeps a FIFO or a device from blocking the open; they are refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    result.status = (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::kNotFound : ReadStatus::kUnreadable;
    return result;
  }
  struct stat info = {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    result.status = ReadStatus::kUnreadable;
    return result;
  }
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
    ::close(fd);
    result.status = ReadStatus::kTooLarge;
    return result;
  }
  // The size may change while we read; read at most one byte past the limit to notice.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size) + 1);
  std::size_t filled = 0;
  while (true) {
    if (filled == bytes.size()) {
      if (bytes.size() > maxBytes) break;
      bytes.resize(std::min(maxBytes + 1, bytes.size() * 2));
    }
    const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      result.status = ReadStatus::kUnreadable;
      return result;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  if (filled > maxBytes) {
    result.status = ReadStatus::kTooLarge;
    return result;
  }
  bytes.resize(filled);
  result.status = ReadStatus::kOk;
  result.bytes = std::move(bytes);
  return result;
}

}  // namespace audio
