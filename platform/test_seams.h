// Test seams: the suites, the fuzz targets and the benchmarks set the platform
// up through these. They are kept apart from the platform's interface, no
// program calls them, and the programs' links drop them.
#pragma once

#include "platform/platform.h"

namespace tarnwick::platform {

// Makes the default code page the given Windows code page number (1252, 936,
// 65001, ...); 0 restores the system's own.
void SetDefaultCodePageForTesting(unsigned codePage);

// Installs a file system; nullptr restores the system's own.
void SetFilesForTesting(FileSystem* files);

}  // namespace tarnwick::platform
