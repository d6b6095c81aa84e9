// main() for GUI test executables: a QApplication on the offscreen platform, except while
// GoogleTest only lists the tests (at build time, for test discovery).
#include <gtest/gtest.h>

#include "widgets/application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  widgets::Application app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Quandrel"));
  return RUN_ALL_TESTS();
}
