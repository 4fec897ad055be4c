// Scale settings made whole before the toolkit reads them: rounded halves away from zero,
// and 1 for what is not a number, not above zero or absurd.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>
#include <string>
#include <utility>
#include <vector>

#include "platform/Display.h"

namespace {

TEST(ScaleFactor, EverySettingBecomesAWholeFactorOfAtLeastOne) {
  // Variable, value set, value the toolkit then reads.
  const std::vector<std::pair<std::string, std::pair<QByteArray, QByteArray>>> cases = {
      {"QT_SCALE_FACTOR", {"1.25", "1"}},
      {"QT_SCALE_FACTOR", {"1.5", "2"}},
      {"QT_SCALE_FACTOR", {"2.5", "3"}},
      {"QT_SCALE_FACTOR", {" 3 ", "3"}},
      {"QT_SCALE_FACTOR", {"0.4", "1"}},
      {"QT_SCALE_FACTOR", {"0", "1"}},
      {"QT_SCALE_FACTOR", {"-1", "1"}},
      {"QT_SCALE_FACTOR", {"nan", "1"}},
      {"QT_SCALE_FACTOR", {"inf", "1"}},
      {"QT_SCALE_FACTOR", {"1e400", "1"}},
      {"QT_SCALE_FACTOR", {"1000", "1"}},
      {"QT_SCALE_FACTOR", {"two", "1"}},
      {"QT_SCALE_FACTOR", {"", "1"}},
      {"QT_SCREEN_SCALE_FACTORS", {"1.5", "2"}},
      {"QT_SCREEN_SCALE_FACTORS", {"1.25;1.75;x;-2", "1;2;1;1"}},
      {"QT_SCREEN_SCALE_FACTORS", {"DP-1=1.5;HDMI-1=nan", "DP-1=2;HDMI-1=1"}},
  };
  for (const auto& [variable, values] : cases) {
    SCOPED_TRACE(variable + "=" + values.first.toStdString());
    qputenv(variable.c_str(), values.first);
    platform::UseWholeScaleFactors();
    EXPECT_EQ(qgetenv(variable.c_str()), values.second);
    qunsetenv(variable.c_str());
  }
}

TEST(ScaleFactor, TheRoundingPolicyCannotBeSetFromOutside) {
  qputenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "PassThrough");
  platform::UseWholeScaleFactors();
  EXPECT_FALSE(qEnvironmentVariableIsSet("QT_SCALE_FACTOR_ROUNDING_POLICY"));
  EXPECT_FALSE(qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) << "an unset factor stays unset";
}

}  // namespace
