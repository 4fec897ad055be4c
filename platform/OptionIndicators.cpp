#include "platform/OptionIndicators.h"

#include <QProxyStyle>
#include <QRadioButton>
#include <algorithm>
#include <climits>

namespace platform {
namespace {

// The toolkit's style with the option indicators limited to a size, pixels.
class OptionIndicatorStyle : public QProxyStyle {
 public:
  explicit OptionIndicatorStyle(int maxSize) : maxSize_(maxSize) {}

  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    const int size = QProxyStyle::pixelMetric(metric, option, widget);
    if (metric == PM_ExclusiveIndicatorWidth || metric == PM_ExclusiveIndicatorHeight)
      return std::min(size, maxSize_);
    return size;
  }

 private:
  int maxSize_;
};

}  // namespace

void FitOptionIndicators(const std::vector<QRadioButton*>& options) {
  if (options.empty()) return;
  int shortest = INT_MAX;
  for (const QRadioButton* option : options) shortest = std::min(shortest, option->height());
  // A widget does not own the style it is given: the options' window does, and, made
  // after them, outlives them.
  auto* style = new OptionIndicatorStyle(shortest);
  QWidget* first = options.front();
  style->setParent(first->window());
  for (QRadioButton* option : options) option->setStyle(style);
}

}  // namespace platform
