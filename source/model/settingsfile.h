// Where the front end keeps its settings.
#ifndef SETTINGSFILE_H
#define SETTINGSFILE_H

#include <QString>

// The settings file: "settings.ini" beside the executable, unless another file was set.
QString settingsFile();

// Puts the settings into `file` from now on (an empty name: back beside the executable); for
// hosts that keep their own settings, such as the tests.
void setSettingsFile(const QString& file);

#endif  // SETTINGSFILE_H
