// Result codes of the shared-memory segments, thrown as a plain int by the
// segment's constructor and returned by its lock operations.
#pragma once

enum KvIpcCode : int {
    CKVIPC_MEMALLOC_FAILURE = -1000,    // out of memory while the two files are sized (create)
    CKVIPC_NOT_OPEN = -1001,            // lock call on a segment without a header mapping
    CKVIPC_UNLOCK_FAILURE = -1002,      // an exception while the lock was released
    CKVIPC_LOCK_TIMEOUT = -1003,        // a lock stayed held by another thread past the wait bound
    CKVIPC_SHM_OPEN_NOT_READY = -1004,  // the header or the data file cannot be opened (open)
    CKVIPC_NEWALLOC_FAILURE = -1006,    // any exception while the two files are created (create)
};
