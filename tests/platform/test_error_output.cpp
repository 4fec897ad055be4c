// Standard error that nobody reads: a full pipe drops what cannot be written instead of
// blocking, without changing the flags of the description the program was given (which
// other programs share), and a pipe without a reader does not end the program. Each case
// runs in a process of its own, whose stderr it replaces.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/Console.h"

namespace {

// A hang would otherwise stop the whole test run: the process ends by SIGALRM instead.
constexpr unsigned kSecondsAllowed = 5;

TEST(ErrorOutputDeathTest, AFullPipeDropsTheLineAndKeepsTheSharedDescriptionBlocking) {
  EXPECT_EXIT(
      {
        ::alarm(kSecondsAllowed);
        int ends[2];
        if (::pipe(ends) != 0) std::exit(2);
        // A blocking write of exactly the pipe's size fills an empty pipe without waiting.
        const std::string fill(static_cast<std::size_t>(::fcntl(ends[1], F_GETPIPE_SZ)), 'x');
        if (::write(ends[1], fill.data(), fill.size()) != static_cast<ssize_t>(fill.size())) std::exit(2);
        ::dup2(ends[1], STDERR_FILENO);
        platform::KeepErrorOutputFromBlocking();
        const bool dropped = std::fputs("a line nobody reads\n", stderr) < 0;
        const bool sharedStillBlocks = (::fcntl(ends[1], F_GETFL) & O_NONBLOCK) == 0;
        std::exit(dropped && sharedStillBlocks ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ErrorOutputDeathTest, APipeWithoutAReaderDoesNotEndTheProgram) {
  EXPECT_EXIT(
      {
        int ends[2];
        if (::pipe(ends) != 0) std::exit(2);
        ::close(ends[0]);
        ::dup2(ends[1], STDERR_FILENO);
        platform::KeepErrorOutputFromBlocking();
        std::fputs("a line nobody reads\n", stderr);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
