// One named shared-memory segment that two processes map read-write: the data
// file (the elements, then 16 trailer bytes of 8) and its "Info" header file
// (element count and a recursive spin lock), both in the segment folder
// (kv_ipc_segment_dir.h). The filter plug-in creates, the editor opens.
#pragma once

#include "ipc/kv_ipc_info_header.h"
#include "ipc/kv_ipc_segment_dir.h"

#include <boost/interprocess/file_mapping.hpp>
#include <boost/interprocess/mapped_region.hpp>

#include <cstddef>
#include <string>

inline constexpr std::size_t kKvIpcTrailerBytes = 16;
inline constexpr unsigned char kKvIpcTrailerValue = 8;
inline constexpr const char* kKvIpcInfoSuffix = "Info";

// Instantiated for KvIpcParams and unsigned char (ckvipc.cpp).
template <class T>
class CKVIPC {
public:
    // elementCount > 0 creates the segment (createSharedMem), 0 opens it
    // (OpenSharedMem). Failures leave as a thrown int (kv_ipc_codes.h) or as
    // boost::interprocess::interprocess_exception. name must outlive the object.
    CKVIPC(const char* name, std::size_t elementCount);
    // Unmaps and closes both files and removes them, not an error when the
    // other side already did. Only files this object still has open are
    // removed (a later run may have made new ones under the same names), and an
    // opener that never held the lock leaves them: it took no part in the
    // exchange (say a second editor that met a run in progress).
    ~CKVIPC();
    CKVIPC(const CKVIPC&) = delete;
    CKVIPC& operator=(const CKVIPC&) = delete;

    void createSharedMem();
    // Does nothing when the segment is already open.
    void OpenSharedMem();

    T* getData() const { return data_; }
    std::size_t elementCount() const { return count_; }
    // The 16 bytes after the last element.
    unsigned char* trailer() const;
    KvIpcInfoHeader* header() const { return header_; }
    const char* name() const { return name_; }

    // Both files still hold every mapped byte. A peer that truncates a file
    // turns the next touch of the mapping past its new end into a bus error:
    // ask this before touching the mapping again after others had the files.
    bool mappingsWhole() const;

    // 0 taken (or re-entered by the owner thread), 1 held by another thread,
    // CKVIPC_NOT_OPEN without a header. Never waits.
    int tryLock();
    // 0 after releasing one level, CKVIPC_NOT_OPEN, CKVIPC_UNLOCK_FAILURE.
    int unlock();

private:
    void openFiles(KvIpcOpenMode mode);
    void mapFiles();
    bool dataHolds(std::size_t count) const;
    void removeOwnFiles() noexcept;

    const char* name_;
    std::string infoName_;
    std::size_t count_;
    T* data_ = nullptr;
    KvIpcInfoHeader* header_ = nullptr;
    boost::interprocess::file_mapping infoFile_;
    boost::interprocess::file_mapping dataFile_;
    boost::interprocess::mapped_region infoRegion_;
    boost::interprocess::mapped_region dataRegion_;
    bool infoFileOpen_ = false;
    bool created_ = false;
    bool heldLock_ = false;
};
