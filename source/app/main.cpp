// TavlenGUI: the desktop front end of the reacting-flow suite.
#include <QApplication>

#include "startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  startUp();
  return runApplication();
}
