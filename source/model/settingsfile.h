// Where the front end keeps its settings.
#ifndef SETTINGSFILE_H
#define SETTINGSFILE_H

#include <QString>

// The settings file "settings.ini" beside the executable.
QString settingsFile();

#endif  // SETTINGSFILE_H
