/*
 * Both checks test the callback table before its members, so a null table gives false;
 * HasHandleProcs itself needs a non-null record.
 */
#include "plugins/filter/record_checks.h"

bool HasHandleProcs(const kvhost::FilterRecord* record) {
    const kvhost::HandleProcs* procs = record->handleProcs;
    return procs && procs->newProc && procs->lockProc && procs->unlockProc && procs->disposeProc;
}

bool CanReadDescriptors(const kvhost::ReadDescriptorProcs* procs) {
    return procs && procs->openReadDescriptorProc && procs->closeReadDescriptorProc && procs->getKeyProc &&
           procs->getBooleanProc;
}
