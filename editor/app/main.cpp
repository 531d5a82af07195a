// The editor program. Without arguments it edits the picture the host's
// filter placed in shared memory; "kvvarnel4_x64 file PICTURE.tif" edits a
// TIFF file and puts the mask into it as its alpha channel.
#include "app/editor_startup.h"
#include "app/kv_app.h"
#include "app/runtime_settings.h"

int main(int argc, char** argv) {
    restartWithRuntimeSettings(argv);
    KVApp app(argc, argv);
    return runEditor(app, QCoreApplication::arguments(), defaultStartupHooks());
}
