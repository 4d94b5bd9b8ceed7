/*
 * Defines the globals, empty or null at first, and the identity strings.
 */
#include "app/appinfo.h"

QString gStyleSheet;
QString gAppDate;
FILE* errFile = nullptr;

QString appinfo::version() { return QStringLiteral("%1.%2").arg(versionMajor).arg(versionMinor); }

QString appinfo::releaseDate() { return QStringLiteral(TAVLEN_RELEASE_DATE); }
