// The command-string parser on its own: which texts are accepted, what they mean, and
// which error code each refused text gets.

#include <gtest/gtest.h>

#include "audio/MciCommand.h"

namespace {

using audio::MciCommand;
using audio::MciError;
using audio::MciVerb;
using audio::ParseMciCommand;

// From the cases, the second field of the expected command holds the file name and the third the
// alias. Both are empty where the verb does not use them.
struct GoodCase {
  const char* text;
  MciCommand expected;
};

// The tolerance covered here: keywords in any letter case, runs of spaces, tabs and a trailing
// newline, type and alias in either order, and quoted names holding spaces. The case of the file
// name and the alias is kept as written.
TEST(MciCommandParser, AcceptsCommandsWithTheUsualTolerance) {
  const GoodCase cases[] = {
      {"open tune.mid type sequencer alias tune", {MciVerb::kOpen, "tune.mid", "tune"}},
      {"OPEN tune.mid TYPE Sequencer ALIAS tune", {MciVerb::kOpen, "tune.mid", "tune"}},
      {"  open\ttune.mid   type  sequencer alias tune  ", {MciVerb::kOpen, "tune.mid", "tune"}},
      {"open tune.mid alias tune type sequencer", {MciVerb::kOpen, "tune.mid", "tune"}},
      {"open \"my music/walk tune.mid\" type sequencer alias tune",
       {MciVerb::kOpen, "my music/walk tune.mid", "tune"}},
      {"open /abs/Tune.MID type sequencer alias MyTune", {MciVerb::kOpen, "/abs/Tune.MID", "MyTune"}},
      {"open tune.mid type sequencer alias \"two words\"", {MciVerb::kOpen, "tune.mid", "two words"}},
      {"play tune", {MciVerb::kPlay, "", "tune"}},
      {"Play   TUNE\n", {MciVerb::kPlay, "", "TUNE"}},
      {"close tune", {MciVerb::kClose, "", "tune"}},
      {"CLOSE ALL", {MciVerb::kCloseAll, "", ""}},
      // A quoted "all" is a name, not the keyword.
      {"close \"all\"", {MciVerb::kClose, "", "all"}},
  };
  // The error code and the parsed command are both checked, so a text that parses but means
  // something else also fails.
  for (const GoodCase& c : cases) {
    const auto parsed = ParseMciCommand(c.text);
    EXPECT_EQ(parsed.error, MciError::kNone) << c.text;
    EXPECT_EQ(parsed.command, c.expected) << c.text;
  }
}

// Each refused text is paired with the one error code the parser must give it.
struct BadCase {
  const char* text;
  MciError expected;
};

// Quoting takes a word out of the keywords: a quoted "open" is unknown, and a quoted "sequencer"
// is not the device. An empty quoted name counts as missing. A repeated type or alias, or any
// extra word such as wait, from or notify, is unexpected. ALL is refused as an alias, as close all
// would take it. A quote must open and close a whole word.
TEST(MciCommandParser, RefusesEverythingElseWithAReason) {
  const BadCase cases[] = {
      {"", MciError::kEmptyCommand},
      {"   \t ", MciError::kEmptyCommand},
      {"stop tune", MciError::kUnknownCommand},
      {"opentune.mid type sequencer alias tune", MciError::kUnknownCommand},
      {"\"open\" tune.mid type sequencer alias tune", MciError::kUnknownCommand},
      {"open", MciError::kMissingArgument},
      {"open tune.mid", MciError::kMissingArgument},
      {"open tune.mid type sequencer", MciError::kMissingArgument},
      {"open tune.mid alias tune", MciError::kMissingArgument},
      {"open tune.mid type sequencer alias", MciError::kMissingArgument},
      {"open \"\" type sequencer alias tune", MciError::kMissingArgument},
      {"open tune.mid type sequencer alias \"\"", MciError::kMissingArgument},
      {"play", MciError::kMissingArgument},
      {"close", MciError::kMissingArgument},
      {"open tune.mid type sequencer alias tune wait", MciError::kUnexpectedArgument},
      {"open tune.mid type sequencer alias tune alias other", MciError::kUnexpectedArgument},
      {"open tune.mid type sequencer type sequencer alias tune", MciError::kUnexpectedArgument},
      {"open tune.mid shareable type sequencer alias tune", MciError::kUnexpectedArgument},
      {"play tune from 0", MciError::kUnexpectedArgument},
      {"play tune notify", MciError::kUnexpectedArgument},
      {"close tune now", MciError::kUnexpectedArgument},
      {"open tune.mid type waveaudio alias tune", MciError::kUnsupportedDevice},
      {"open tune.mid type \"sequencer\" alias tune", MciError::kUnsupportedDevice},
      {"open tune.mid type sequencer alias ALL", MciError::kReservedAlias},
      {"open \"tune.mid type sequencer alias tune", MciError::kMalformedQuotes},
      {"open \"tune\".mid type sequencer alias tune", MciError::kMalformedQuotes},
      {"open tu\"ne.mid type sequencer alias tune", MciError::kMalformedQuotes},
      {"play \"tune", MciError::kMalformedQuotes},
  };
  // Only the error is compared for refused texts; the command field is not looked at.
  for (const BadCase& c : cases) {
    EXPECT_EQ(ParseMciCommand(c.text).error, c.expected) << c.text;
  }
}

}  // namespace
