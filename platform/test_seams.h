// Test seams: the suites, the fuzz targets and the benchmarks set the platform
// up through these. They are kept apart from the platform's interface, no
// program calls them, and the programs' links drop them.
#pragma once

#include "platform/platform.h"
#include "platform/processor_level.h"

namespace tarnwick::platform {

// Makes the default code page the given Windows code page number (1252, 936,
// 65001, ...); 0 restores the system's own.
void SetDefaultCodePageForTesting(unsigned codePage);

// Installs a file system; nullptr restores the system's own.
void SetFilesForTesting(FileSystem* files);

// Keeps the processor level at or below highest, so that the suites run every
// block path the processor has; Avx2 lifts the limit.
void LimitProcessorLevelForTesting(ProcessorLevel highest);

}  // namespace tarnwick::platform
