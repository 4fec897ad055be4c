#include "platform/ScaleFactor.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace platform {

void UseWholeScaleFactors() {
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  // The toolkit applies its rounding policy to the display's factor only; the factor set
  // by hand is rounded here the same way (halves away from zero).
  const QByteArray set = qgetenv("QT_SCALE_FACTOR");
  bool isNumber = false;
  const double factor = set.toDouble(&isNumber);
  if (!isNumber || !std::isfinite(factor) || factor <= 0.0) return;  // the toolkit's own handling
  const double whole = std::max(1.0, std::round(factor));
  if (whole != factor) qputenv("QT_SCALE_FACTOR", QByteArray::number(static_cast<int>(whole)));
}

}  // namespace platform
