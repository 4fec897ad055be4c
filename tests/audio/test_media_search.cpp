// Finding a media file by its bare name and reading it whole, safely.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "audio/FileRead.h"
#include "audio/MediaSearch.h"
#include "support/MidiFiles.h"

namespace {

using namespace audiotest;
using audio::ReadStatus;

// The directory holds a regular file, an empty one, a directory, a named pipe and a link that
// names itself. Each is read under a given byte limit.
TEST(FileRead, ReadsOnlyRegularFilesWithinTheLimit) {
  TempDir dir;
  const Bytes melody = MelodyFile({60});
  WriteFile(dir / "tune.mid", melody);
  WriteFile(dir / "empty.mid", {});
  std::filesystem::create_directory(dir / "folder.mid");
  // The named pipe has no writer, so a read that opened it in the usual blocking way would hang
  // the test.
  ASSERT_EQ(::mkfifo((dir / "pipe.mid").c_str(), 0600), 0);
  // The link's target is its own name, so resolving it never ends and the read must fail.
  std::filesystem::create_symlink("loop.mid", dir / "loop.mid");

  struct Case {
    std::filesystem::path path;
    std::size_t limit;
    ReadStatus expected;
    std::size_t size;
  };
  // A limit equal to the size is enough, while one byte less gives kTooLarge. Every failure leaves
  // the bytes empty. A path that goes through a regular file counts as not found. /dev/zero is a
  // device, not a regular file, so it is refused without reading.
  const Case cases[] = {
      {dir / "tune.mid", melody.size(), ReadStatus::kOk, melody.size()},
      {dir / "tune.mid", melody.size() - 1, ReadStatus::kTooLarge, 0},
      {dir / "empty.mid", 16, ReadStatus::kOk, 0},
      {dir / "missing.mid", 1 << 20, ReadStatus::kNotFound, 0},
      {dir / "tune.mid" / "inside.mid", 1 << 20, ReadStatus::kNotFound, 0},
      {dir / "folder.mid", 1 << 20, ReadStatus::kUnreadable, 0},
      {dir / "pipe.mid", 1 << 20, ReadStatus::kUnreadable, 0},  // must not wait for a writer
      {"/dev/zero", 1 << 20, ReadStatus::kUnreadable, 0},
      {dir / "loop.mid", 1 << 20, ReadStatus::kUnreadable, 0},
  };
  for (const Case& c : cases) {
    const auto read = audio::ReadWholeFile(c.path, c.limit);
    EXPECT_EQ(read.status, c.expected) << c.path;
    EXPECT_EQ(read.bytes.size(), c.size) << c.path;
  }
  // The sizes above do not prove the content, so the bytes are compared as well.
  EXPECT_EQ(audio::ReadWholeFile(dir / "tune.mid", 1 << 20).bytes, melody);
}

// The same names are placed in two directories, the first being searched first. Each name has
// something in the first that cannot be read, or is too large, or is missing.
TEST(MediaSearch, TakesTheFirstCandidateThatCanBeReadAsARegularFileAndListsThoseItPassedOver) {
  TempDir first;
  TempDir second;
  WriteFile(second / "only-second.mid", {1});
  WriteFile(first / "both.mid", {1});
  WriteFile(second / "both.mid", {2});
  std::filesystem::create_directory(first / "dir-first.mid");
  WriteFile(second / "dir-first.mid", {2});
  ASSERT_EQ(::mkfifo((first / "fifo-first.mid").c_str(), 0600), 0);
  WriteFile(second / "fifo-first.mid", {2});
  std::filesystem::create_symlink("loop-first.mid", first / "loop-first.mid");
  WriteFile(second / "loop-first.mid", {2});
  WriteFile(first / "large-first.mid", {1, 1, 1});
  WriteFile(second / "large-first.mid", {2});
  std::filesystem::create_directory(first / "only-unreadable.mid");
  // The order here is the order of the search.
  const std::vector<std::filesystem::path> dirs{first.Path(), second.Path()};

  using Tried = std::vector<std::pair<std::filesystem::path, ReadStatus>>;
  struct Case {
    std::string name;
    std::filesystem::path path;
    ReadStatus status;
    Tried passedOver;
  };
  const ReadStatus missing = ReadStatus::kNotFound;
  const ReadStatus unreadable = ReadStatus::kUnreadable;
  // A candidate that is missing or unreadable is passed over and listed with its status, and the
  // search goes on. kTooLarge stops it at the first directory. When nothing is found, the path
  // given back is the first candidate, here with its own status.
  const Case cases[] = {
      {"only-second.mid",
       second / "only-second.mid",
       ReadStatus::kOk,
       {{first / "only-second.mid", missing}}},
      {"both.mid", first / "both.mid", ReadStatus::kOk, {}},
      // What cannot be read as a regular file is passed over for the next candidate.
      {"dir-first.mid", second / "dir-first.mid", ReadStatus::kOk, {{first / "dir-first.mid", unreadable}}},
      {"fifo-first.mid",
       second / "fifo-first.mid",
       ReadStatus::kOk,
       {{first / "fifo-first.mid", unreadable}}},
      {"loop-first.mid",
       second / "loop-first.mid",
       ReadStatus::kOk,
       {{first / "loop-first.mid", unreadable}}},
      // A regular file over the limit is found, and refused.
      {"large-first.mid", first / "large-first.mid", ReadStatus::kTooLarge, {}},
      {"nowhere.mid",
       first / "nowhere.mid",
       ReadStatus::kNotFound,
       {{first / "nowhere.mid", missing}, {second / "nowhere.mid", missing}}},
      {"only-unreadable.mid",
       first / "only-unreadable.mid",
       ReadStatus::kUnreadable,
       {{first / "only-unreadable.mid", unreadable}, {second / "only-unreadable.mid", missing}}},
      // A directory part is used as given.
      {"sub/both.mid", "sub/both.mid", ReadStatus::kNotFound, {{"sub/both.mid", missing}}},
      {(first / "both.mid").string(), first / "both.mid", ReadStatus::kOk, {}},
  };
  for (const Case& c : cases) {
    // With a limit of 2 bytes, the three-byte large-first.mid is too large, while the one-byte
    // files fit.
    const audio::FoundFile found = audio::FindMediaFile(c.name, dirs, 2);
    EXPECT_EQ(found.path, c.path) << c.name;
    EXPECT_EQ(found.read.status, c.status) << c.name;
    Tried tried;
    // The passed-over records are turned into path and status pairs so that one EXPECT_EQ can
    // compare the whole list.
    for (const audio::PassedOver& candidate : found.passedOver)
      tried.emplace_back(candidate.path, candidate.status);
    EXPECT_EQ(tried, c.passedOver) << c.name;
  }
  // The bytes come from the second directory, so the pipe in the first was passed over without
  // waiting for a writer.
  EXPECT_EQ(audio::FindMediaFile("fifo-first.mid", dirs, 2).read.bytes, Bytes{2});
}
}  // namespace
