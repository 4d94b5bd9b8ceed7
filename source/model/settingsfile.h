// Where the front end keeps its settings and its log: in the user's configuration and data
// folders, never beside the executable (which may be read-only or shared by several users).
#ifndef SETTINGSFILE_H
#define SETTINGSFILE_H

#include <QString>

// The settings file: "settings.ini" in the user's configuration folder of the application,
// unless another file was set.
QString settingsFile();

// Puts the settings into `file` from now on (an empty name: back to the configuration folder);
// for hosts that keep their own settings, such as the tests.
void setSettingsFile(const QString& file);

// The log file of this session: "log.txt" in the user's data folder of the application, whose
// folder is made.
QString logFilePath();
// The logs of the sessions before, "log.1.txt" the last one, up to this many.
inline constexpr int kEarlierLogs = 4;
QString earlierLogPath(int session);
// Moves the logs of the earlier sessions one back (the oldest goes) and the last session's
// "log.txt" to "log.1.txt", so that this session starts its own: a session that crashed keeps
// its log.
void keepEarlierLogs();

// Takes a "settings.ini" found beside the executable (where earlier versions kept it) into the
// settings file, once: only while the settings file does not exist yet. True when it was taken.
bool adoptSettingsBesideExecutable();

#endif  // SETTINGSFILE_H
