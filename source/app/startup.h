// Start-up of the front end: the process-wide globals, the preparation of the log, the texts and
// the application's identity, and the main window with its event loop.
#ifndef STARTUP_H
#define STARTUP_H

#include <QString>

#include <cstdio>

// Identity of the application.
namespace appinfo {
inline constexpr int versionMajor = 1;
inline constexpr int versionMinor = 10;
inline constexpr const char* releaseDate = "01.03.2015";
inline constexpr const char* name = "Tavlen GUI";
inline constexpr const char* organisation = "VKX";
inline constexpr const char* domain = "vkx.example.org";
inline constexpr const char* style = "Fusion";
inline constexpr const char* logFile = "log.txt";
inline constexpr const char* schemesFile = "schemes.dat";
// "1.10": the minor number written whole.
QString version();
}  // namespace appinfo

// The style sheet read from the resources (applied to nothing) and the release date.
extern QString gStyleSheet;
extern QString gAppDate;
// Where the option viewer reports a construction error: the standard error stream.
extern FILE* errFile;

// Run by main right after the QApplication exists: registers the resources, starts a fresh
// "log.txt" beside the executable with the message handler installed and the console echo off,
// logs the version, reads the style sheet and the translation table, and gives the application
// its style and identity.
void startUp();

// Shows the main window and runs the event loop when "schemes.dat" lies beside the executable
// (the loop's value is returned); otherwise says so in a message box and returns 0.
int runApplication();

#endif  // STARTUP_H
