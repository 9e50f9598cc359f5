#pragma once

#include <QString>

namespace corvatrix {

// The program's own version: major, minor and revision joined by ".".
QString programVersion();

// Title of the main window: "Corvatrix " followed by the version.
QString programTitle();

// Base address of the maker's web server, fixed at build time.
QString makerServer();

// Joins a folder and a name with exactly one "/" between them.
QString joinPath(const QString& folder, const QString& name);

// A folder path with a trailing separator, as the settings hold folders.
QString withTrailingSeparator(const QString& folder);

// The running kernel's major version number (0 when it cannot be read).
int kernelMajorVersion();

}  // namespace corvatrix
