// TavlenGUI: the desktop front end of the reacting-flow suite.
#include <QApplication>

#include "app/startup.h"

int main(int argc, char** argv) {
  beforeApplication();
  QApplication app(argc, argv);
  startUp();
  return runApplication();
}
