#include "app/shared_memory_mode.h"

int runSharedMemoryMode(QApplication&, const KvStartupHooks& hooks) {
    hooks.tellUser("Error: no picture from the host's filter. To edit a TIFF file: kvvarnel4_x64 file PICTURE.tif");
    return KV_EXIT_FAILED;
}
