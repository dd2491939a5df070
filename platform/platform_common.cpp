// The parts of the platform layer that both backends share.
#include "platform/platform.h"

namespace tarnwick::platform {

namespace {
FileSystem* installed = nullptr;
}  // namespace

FileSystem& Files() { return installed != nullptr ? *installed : SystemFiles(); }

void SetFilesForTesting(FileSystem* files) { installed = files; }

}  // namespace tarnwick::platform
