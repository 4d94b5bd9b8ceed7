// The application's identity and its process-wide globals (the log and the text table are the
// model's, in model/globals.cpp).
#ifndef APPINFO_H
#define APPINFO_H

#include <QString>

#include <cstdio>

// Identity of the application.
namespace appinfo {
inline constexpr int versionMajor = 2;
inline constexpr int versionMinor = 0;
// The date of the sources built ("dd.mm.yyyy").
QString releaseDate();
inline constexpr const char* name = "Tavlen GUI";
inline constexpr const char* organisation = "VKX";
inline constexpr const char* domain = "vkx.example.org";
inline constexpr const char* style = "Fusion";
inline constexpr const char* schemesFile = "schemes.dat";
// "2.0": the minor number written whole.
QString version();
}  // namespace appinfo

// The style sheet read from the resources (applied to nothing) and the release date.
extern QString gStyleSheet;
extern QString gAppDate;
// Where the option viewer reports a construction error: the standard error stream, set at
// start-up.
extern FILE* errFile;

#endif  // APPINFO_H
