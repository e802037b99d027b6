#pragma once

// Where the verification library and the C library whose allocator it shares
// are found. The library sits in a folder beside the running program's: on
// Linux <program folder>/../lib/liblumivex.so, in a macOS application bundle
// <program folder>/../Frameworks/liblumivex.dylib.

#include <QString>

namespace velkaris {

// The library path for the running program.
QString lumivexLibraryPath();
// The library path for a program at `executablePath`: the text before its
// last "/" (or "." when there is none) followed by the platform's suffix.
QString lumivexLibraryPathFor(const QString& executablePath);
// The C library whose `free` releases what the verification library returns.
QString lumivexCLibraryPath();

} // namespace velkaris
