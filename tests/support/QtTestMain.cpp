// Test entry point for widget tests: one QApplication on the headless platform.
//
// The program must run without a single warning from the toolkit, so every warning or
// critical message fails the test during which it came; one that comes outside any test
// (while the application starts or ends) fails the whole run.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>

namespace {

QtMessageHandler gDefaultHandler = nullptr;
std::atomic<int> gMessagesOutsideTests{0};

void FailOnWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  gDefaultHandler(type, context, message);  // still printed, as the toolkit would
  if (type != QtWarningMsg && type != QtCriticalMsg) return;
  if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
    ADD_FAILURE() << "the toolkit complained: " << message.toStdString();
  } else {
    ++gMessagesOutsideTests;
  }
}

}  // namespace

int main(int argc, char** argv) {
  gDefaultHandler = qInstallMessageHandler(&FailOnWarnings);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The toolkit wants a private runtime folder; a fresh one keeps it quiet.
  const QTemporaryDir runtime;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  }
  int result = 0;
  {
    const QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  if (gMessagesOutsideTests > 0) {
    std::fprintf(stderr, "%d toolkit warning(s) outside any test\n", gMessagesOutsideTests.load());
    return 1;
  }
  return result;
}
