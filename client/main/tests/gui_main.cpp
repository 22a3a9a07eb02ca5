// GoogleTest entry of the client's window tests: one QApplication for all.
#include <gtest/gtest.h>

#include <QApplication>

#include "client/main/kavo_form.h"

int main(int argc, char** argv) {
  // Listing the tests at build time runs without a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  // A control looked up by a name that no control has fails the test.
  KavoSetControlFaultHandler([](const QString& message) { ADD_FAILURE() << message.toStdString(); });
  return RUN_ALL_TESTS();
}
