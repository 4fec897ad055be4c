#include "platform/ScaleFactor.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QList>
#include <QScreen>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

#include "game/Design.h"

namespace platform {
namespace {

// Factors above this count as 1: no screen is 100 times the window's 247 pixels tall.
constexpr double kLargestFactor = 100;

// The overall factor under which screens' factors are set at twice their size.
constexpr char kHalf[] = "0.5";

// A setting's whole factor: rounded halves away from zero, at least 1; 1 for what is not
// a number, is not above zero or is absurdly large.
int WholeFactor(double factor) {
  if (!std::isfinite(factor) || factor <= 0.0 || factor > kLargestFactor) return 1;
  return std::max(1, static_cast<int>(std::lround(factor)));
}

int WholeFactor(const QByteArray& text) {
  bool isNumber = false;
  const double factor = text.trimmed().toDouble(&isNumber);
  return isNumber ? WholeFactor(factor) : 1;
}

// QT_SCREEN_SCALE_FACTORS lists factors separated by ';', each alone (screens in order) or
// as name=factor; every factor becomes whole, the names stay.
QByteArray WholeScreenFactors(const QByteArray& list) {
  QList<QByteArray> entries = list.split(';');
  for (QByteArray& entry : entries) {
    const qsizetype equals = entry.lastIndexOf('=');
    const QByteArray name = equals >= 0 ? entry.left(equals + 1) : QByteArray();
    entry = name + QByteArray::number(WholeFactor(entry.mid(equals + 1)));
  }
  return entries.join(';');
}

// Whether the window fits the screen's free area at the screen's factor. Both sizes are
// in pixels before scaling, the screen's being its device pixels divided by the factor.
bool Fits(const QScreen& screen) {
  const QSize available = screen.availableGeometry().size();
  return design::kClientWidth <= available.width() && design::kClientHeight <= available.height();
}

}  // namespace

void UseWholeScaleFactors() {
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  // The toolkit would apply this policy instead of the one set above.
  qunsetenv("QT_SCALE_FACTOR_ROUNDING_POLICY");
  // The toolkit rounds only the display's own factor; those set by hand are made whole
  // here.
  if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
    qputenv("QT_SCALE_FACTOR", QByteArray::number(WholeFactor(qgetenv("QT_SCALE_FACTOR"))));
  if (qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS"))
    qputenv("QT_SCREEN_SCALE_FACTORS", WholeScreenFactors(qgetenv("QT_SCREEN_SCALE_FACTORS")));
}

bool ScaleFactorsFitScreens() {
  bool allFit = true;
  QList<QByteArray> doubled;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const qreal factor = screen->devicePixelRatio();
    const int whole = WholeFactor(factor);
    // At factor 1 the window is placed on a screen too small for it as well as it can be.
    const bool fits = whole == factor && (whole == 1 || Fits(*screen));
    allFit = allFit && fits;
    doubled.append(QByteArray::number(2 * (fits ? whole : 1)));
  }
  if (allFit) return true;
  // A screen's factor set by hand takes the place of the display's own, but the toolkit
  // takes a factor of 1 set so for none set at all. So each is set at twice its size,
  // under an overall factor of one half: the products are exact.
  qputenv("QT_SCREEN_SCALE_FACTORS", doubled.join(';'));
  qputenv("QT_SCALE_FACTOR", kHalf);
  return false;
}

}  // namespace platform
