#include "player/KeptSoundFont.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace player {
namespace detail {

// An open SoundFont and the bytes its first parse read. Reads come from the loader's
// callbacks on whichever thread the synthesizer loads on, so they take the lock.
struct KeptFile {
  // Bytes read during the first parse are kept in blocks of this size: the preset tables
  // are read a few bytes at a time, and a block read at once spares a system call each.
  static constexpr std::int64_t kBlockBytes = 16 << 10;

  int fd = -1;
  std::int64_t size = 0;  // bytes, when opened

  std::mutex mutex;
  bool recording = true;                                     // until the first parse ends
  std::map<std::int64_t, std::vector<std::uint8_t>> blocks;  // by index; the last may be short

  KeptFile() = default;
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;
  ~KeptFile() {
    if (fd >= 0) ::close(fd);
  }

  // Reads `count` bytes at `at` into `out`, all of them or false.
  bool Read(std::int64_t at, std::int64_t count, std::uint8_t* out) {
    std::lock_guard lock(mutex);
    if (at < 0 || count < 0 || count > size - at) return false;
    // A read larger than a block is sample data, which is never kept.
    const bool keep = recording && count <= kBlockBytes;
    while (count > 0) {
      const std::int64_t index = at / kBlockBytes;
      const std::int64_t offset = at % kBlockBytes;
      const std::int64_t here = std::min(count, kBlockBytes - offset);
      const std::vector<std::uint8_t>* block = Block(index, keep);
      if (block != nullptr) {
        if (offset + here > static_cast<std::int64_t>(block->size())) return false;
        std::memcpy(out, block->data() + offset, static_cast<std::size_t>(here));
      } else if (!ReadFully(at, here, out)) {
        return false;
      }
      at += here;
      count -= here;
      out += here;
    }
    return true;
  }

 private:
  // The kept block `index`: read and kept now when `keep` is set; null when it is not kept.
  const std::vector<std::uint8_t>* Block(std::int64_t index, bool keep) {
    if (const auto found = blocks.find(index); found != blocks.end()) return &found->second;
    if (!keep) return nullptr;
    const std::int64_t start = index * kBlockBytes;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(kBlockBytes, size - start)));
    if (!ReadFully(start, static_cast<std::int64_t>(bytes.size()), bytes.data())) return nullptr;
    return &blocks.emplace(index, std::move(bytes)).first->second;
  }

  bool ReadFully(std::int64_t at, std::int64_t count, std::uint8_t* out) const {
    while (count > 0) {
      const ssize_t got = ::pread(fd, out, static_cast<std::size_t>(count), static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;  // an error, or the file is shorter than it was
      at += got;
      count -= got;
      out += got;
    }
    return true;
  }
};

}  // namespace detail

namespace {

using detail::KeptFile;

// The kept SoundFonts by name, for the loader's open callback, which is given nothing but
// the name.
struct Registry {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<KeptFile>> files;
};

Registry& Kept() {
  static auto* registry = new Registry;  // never destroyed: a worker may still load while the process exits
  return *registry;
}

// One parse's view of a kept file: its own position in it.
struct Reader {
  std::shared_ptr<KeptFile> file;
  std::int64_t position = 0;
};

void* OpenKept(const char* name) {
  try {
    Registry& kept = Kept();
    std::lock_guard lock(kept.mutex);
    const auto found = kept.files.find(name);
    if (found == kept.files.end()) return nullptr;
    return new Reader{found->second};
  } catch (...) {
    return nullptr;  // short of memory: the load fails
  }
}

int ReadKept(void* buffer, fluid_long_long_t count, void* handle) {
  auto& reader = *static_cast<Reader*>(handle);
  if (!reader.file->Read(reader.position, count, static_cast<std::uint8_t*>(buffer))) return FLUID_FAILED;
  reader.position += count;
  return FLUID_OK;
}

int SeekKept(void* handle, fluid_long_long_t offset, int origin) {
  auto& reader = *static_cast<Reader*>(handle);
  std::int64_t base = 0;
  switch (origin) {
    case SEEK_SET:
      break;
    case SEEK_CUR:
      base = reader.position;
      break;
    case SEEK_END:
      base = reader.file->size;
      break;
    default:
      return FLUID_FAILED;
  }
  // Never before the start or past the end.
  if (offset < -base || offset > reader.file->size - base) return FLUID_FAILED;
  reader.position = base + offset;
  return FLUID_OK;
}

fluid_long_long_t TellKept(void* handle) { return static_cast<Reader*>(handle)->position; }

int CloseKept(void* handle) {
  auto* reader = static_cast<Reader*>(handle);
  {
    // The first parse, made when the SoundFont is loaded, has read the preset tables.
    std::lock_guard lock(reader->file->mutex);
    reader->file->recording = false;
  }
  delete reader;
  return FLUID_OK;
}

std::string ErrorText(int error) { return std::generic_category().message(error); }

}  // namespace

KeptSoundFont::KeptSoundFont(const std::string& path) {
  // Devices are never opened: opening one can act on the device.
  struct stat named = {};
  if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
    problem_ = "not a regular file";
    return;
  }
  auto file = std::make_shared<KeptFile>();  // owns the descriptor from the moment it is open
  // O_NONBLOCK keeps a FIFO put in its place meanwhile from blocking the open.
  file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (file->fd < 0) {
    problem_ = ErrorText(errno);
    return;
  }
  struct stat info = {};
  if (::fstat(file->fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    problem_ = "not a regular file";
    return;
  }
  file->size = info.st_size;
  // A name the kernel resolves to this open file, even once its path is gone: the
  // synthesizer keys its sample cache by the file's modification time, read through it.
  name_ = "/proc/self/fd/" + std::to_string(file->fd);
  Registry& kept = Kept();
  std::lock_guard lock(kept.mutex);
  kept.files[name_] = file;
  file_ = std::move(file);
}

KeptSoundFont::~KeptSoundFont() {
  if (!file_) return;
  Registry& kept = Kept();
  std::lock_guard lock(kept.mutex);
  kept.files.erase(name_);
}

bool AddKeptSoundFontLoader(const FluidSynthLibrary& fs, fluid_settings_t* settings, fluid_synth_t* synth) {
  // The synthesizer's own SoundFont loader, reading through the callbacks above. Added
  // last, it is the first the synthesizer tries.
  fluid_sfloader_t* loader = fs.new_fluid_defsfloader(settings);
  if (loader == nullptr) return false;
  if (fs.fluid_sfloader_set_callbacks(loader, &OpenKept, &ReadKept, &SeekKept, &TellKept, &CloseKept) !=
      FLUID_OK) {
    fs.delete_fluid_sfloader(loader);
    return false;
  }
  fs.fluid_synth_add_sfloader(synth, loader);  // the synthesizer owns it now
  return true;
}

}  // namespace player
