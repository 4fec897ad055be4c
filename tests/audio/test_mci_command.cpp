// The command-string parser on its own: which texts are accepted, what they mean, and
// which error code each refused text gets.

#include <gtest/gtest.h>

#include "audio/MciCommand.h"

namespace {

using audio::MciCommand;
using audio::MciError;
using audio::MciVerb;
using audio::parseMciCommand;

struct GoodCase {
  const char* text;
  MciCommand expected;
};

TEST(MciCommandParser, AcceptsCommandsWithTheUsualTolerance) {
  const GoodCase cases[] = {
      {"open tune.mid type sequencer alias tune", {MciVerb::Open, "tune.mid", "tune"}},
      {"OPEN tune.mid TYPE Sequencer ALIAS tune", {MciVerb::Open, "tune.mid", "tune"}},
      {"  open\ttune.mid   type  sequencer alias tune  ", {MciVerb::Open, "tune.mid", "tune"}},
      {"open tune.mid alias tune type sequencer", {MciVerb::Open, "tune.mid", "tune"}},
      {"open \"my music/walk tune.mid\" type sequencer alias tune",
       {MciVerb::Open, "my music/walk tune.mid", "tune"}},
      {"open /abs/Tune.MID type sequencer alias MyTune", {MciVerb::Open, "/abs/Tune.MID", "MyTune"}},
      {"open tune.mid type sequencer alias \"two words\"", {MciVerb::Open, "tune.mid", "two words"}},
      {"play tune", {MciVerb::Play, "", "tune"}},
      {"Play   TUNE\n", {MciVerb::Play, "", "TUNE"}},
      {"close tune", {MciVerb::Close, "", "tune"}},
      {"CLOSE ALL", {MciVerb::CloseAll, "", ""}},
      // A quoted "all" is a name, not the keyword.
      {"close \"all\"", {MciVerb::Close, "", "all"}},
  };
  for (const GoodCase& c : cases) {
    const auto parsed = parseMciCommand(c.text);
    EXPECT_EQ(parsed.error, MciError::None) << c.text;
    EXPECT_EQ(parsed.command, c.expected) << c.text;
  }
}

struct BadCase {
  const char* text;
  MciError expected;
};

TEST(MciCommandParser, RefusesEverythingElseWithAReason) {
  const BadCase cases[] = {
      {"", MciError::EmptyCommand},
      {"   \t ", MciError::EmptyCommand},
      {"stop tune", MciError::UnknownCommand},
      {"opentune.mid type sequencer alias tune", MciError::UnknownCommand},
      {"\"open\" tune.mid type sequencer alias tune", MciError::UnknownCommand},
      {"open", MciError::MissingArgument},
      {"open tune.mid", MciError::MissingArgument},
      {"open tune.mid type sequencer", MciError::MissingArgument},
      {"open tune.mid alias tune", MciError::MissingArgument},
      {"open tune.mid type sequencer alias", MciError::MissingArgument},
      {"open \"\" type sequencer alias tune", MciError::MissingArgument},
      {"open tune.mid type sequencer alias \"\"", MciError::MissingArgument},
      {"play", MciError::MissingArgument},
      {"close", MciError::MissingArgument},
      {"open tune.mid type sequencer alias tune wait", MciError::UnexpectedArgument},
      {"open tune.mid type sequencer alias tune alias other", MciError::UnexpectedArgument},
      {"open tune.mid type sequencer type sequencer alias tune", MciError::UnexpectedArgument},
      {"open tune.mid shareable type sequencer alias tune", MciError::UnexpectedArgument},
      {"play tune from 0", MciError::UnexpectedArgument},
      {"play tune notify", MciError::UnexpectedArgument},
      {"close tune now", MciError::UnexpectedArgument},
      {"open tune.mid type waveaudio alias tune", MciError::UnsupportedDevice},
      {"open tune.mid type \"sequencer\" alias tune", MciError::UnsupportedDevice},
      {"open tune.mid type sequencer alias ALL", MciError::ReservedAlias},
      {"open \"tune.mid type sequencer alias tune", MciError::MalformedQuotes},
      {"open \"tune\".mid type sequencer alias tune", MciError::MalformedQuotes},
      {"open tu\"ne.mid type sequencer alias tune", MciError::MalformedQuotes},
      {"play \"tune", MciError::MalformedQuotes},
  };
  for (const BadCase& c : cases) {
    EXPECT_EQ(parseMciCommand(c.text).error, c.expected) << c.text;
  }
}

}  // namespace
