// The program-wide engine binding, as the model reaches it.
#pragma once
#include "binding/kv_im_proc.h"

inline KvImProc& boundEngine() {
    KvImProc* proc = kvImProc();
    if (!proc) throw KvTextError("image processing engine not loaded");
    return *proc;
}
