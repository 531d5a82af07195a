/*
 * Sets up one segment as two mapped files, header and data, and tears it down again. The
 * constructor either creates (remove leftovers, open, size, map, write trailer and header) or
 * opens (open, map, check the header's count against the data file's size). Both paths go through
 * mapFiles, which sets header_ and data_; the lock calls and trailer() test these pointers for
 * null. The destructor unmaps, removes the files by their still open descriptors, and closes them
 * last.
 */
#include "ipc/ckvipc.h"

#include "ipc/kv_ipc_codes.h"
#include "ipc/kv_ipc_log.h"
#include "ipc/kv_ipc_params.h"
#include "ipc/kv_ipc_segment_dir.h"

#include <boost/interprocess/exceptions.hpp>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {
namespace bip = boost::interprocess;

bool isOutOfMemory(int error) { return error == ENOSPC || error == ENOMEM || error == EFBIG; }

// Grows a fresh file to its size with real zero blocks, so that a full
// temporary folder shows here and not later as a fault inside the mapping.
void sizeFile(const char* path, std::size_t bytes) {
    const int fd = open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw bip::interprocess_exception(bip::error_info(errno));
    // posix_fallocate returns the error number instead of setting errno, so the result is kept and
    // the descriptor closed before anything is thrown.
    const int error = posix_fallocate(fd, 0, static_cast<off_t>(bytes));
    close(fd);
    if (error != 0) throw bip::interprocess_exception(bip::error_info(error));
}

void sizeFiles(const bip::file_mapping& info, const bip::file_mapping& data, std::size_t dataBytes) {
    try {
        sizeFile(info.get_name(), sizeof(KvIpcInfoHeader));
        sizeFile(data.get_name(), dataBytes);
    } catch (const bip::interprocess_exception& failure) {
        // Only lack of space becomes the int code; other errors, such as a path that cannot be
        // opened, travel on as interprocess_exception.
        if (!isOutOfMemory(failure.get_native_error())) throw;
        kvIpcLog("KA-createSharedMem(), exception", "CKVIPC_MEMALLOC_FAILURE");
        throw static_cast<int>(CKVIPC_MEMALLOC_FAILURE);
    }
}
}  // namespace

template <class T>
CKVIPC<T>::CKVIPC(const char* name, std::size_t elementCount)
    : name_(name), infoName_(std::string(name) + kKvIpcInfoSuffix), count_(elementCount) {
    if (count_ > 0) createSharedMem();
    else OpenSharedMem();
}

template <class T>
CKVIPC<T>::~CKVIPC() {
    header_ = nullptr;
    data_ = nullptr;
    infoRegion_ = bip::mapped_region();
    dataRegion_ = bip::mapped_region();
    // The open descriptors identify the files: removed before they close.
    if (created_ || heldLock_) removeOwnFiles();
    infoFile_ = bip::file_mapping();
    dataFile_ = bip::file_mapping();
}

template <class T>
void CKVIPC<T>::removeOwnFiles() noexcept {
    const int data = dataFile_.get_mapping_handle().handle;
    const int info = infoFile_.get_mapping_handle().handle;
    if (data >= 0) removeSegmentFileIfOpenAs(name_, data);
    if (info >= 0) removeSegmentFileIfOpenAs(infoName_, info);
}

template <class T>
bool CKVIPC<T>::mappingsWhole() const {
    return segmentFileHolds(infoFile_.get_mapping_handle().handle, infoRegion_.get_size()) &&
           segmentFileHolds(dataFile_.get_mapping_handle().handle, dataRegion_.get_size());
}

template <class T>
void CKVIPC<T>::createSharedMem() {
    // Dividing keeps the file size computed below from wrapping: for one-byte elements the largest
    // accepted count is SIZE_MAX - 16, whose total is exactly SIZE_MAX.
    if (count_ > (SIZE_MAX - kKvIpcTrailerBytes) / sizeof(T)) throw static_cast<int>(CKVIPC_MEMALLOC_FAILURE);
    removeSegmentFile(name_);
    removeSegmentFile(infoName_);
    try {
        openFiles(KvIpcOpenMode::createNew);
    } catch (const std::exception& failure) {
        kvIpcLog("KA-createSharedMem(), CKVIPC_NEWALLOC_FAILURE", failure.what());
        throw static_cast<int>(CKVIPC_NEWALLOC_FAILURE);
    } catch (...) {
        kvIpcLog("KA-createSharedMem(), CKVIPC_NEWALLOC_FAILURE", "unknown exception");
        throw static_cast<int>(CKVIPC_NEWALLOC_FAILURE);
    }
    created_ = true;
    // Must precede mapFiles, since a fresh file has no bytes to map yet. 100 one-byte elements
    // give a data file of 116 bytes.
    sizeFiles(infoFile_, dataFile_, count_ * sizeof(T) + kKvIpcTrailerBytes);
    mapFiles();
    std::memset(trailer(), kKvIpcTrailerValue, kKvIpcTrailerBytes);
    kvIpcInitInfoHeader(*header_, count_);
}

template <class T>
void CKVIPC<T>::OpenSharedMem() {
    if (infoFileOpen_) return;
    try {
        openFiles(KvIpcOpenMode::openExisting);
    } catch (const bip::interprocess_exception& failure) {
        kvIpcLog("KA-OpenSharedMem(), exception CKVIPC_SHM_OPEN_NOT_READY", failure.what());
        throw static_cast<int>(CKVIPC_SHM_OPEN_NOT_READY);
    } catch (...) {
        kvIpcLog("KA-OpenSharedMem(), exception", "CKVIPC_SHM_OPEN_NOT_READY");
        throw static_cast<int>(CKVIPC_SHM_OPEN_NOT_READY);
    }
    // Outside the try: files that open but cannot be mapped leave as interprocess_exception, not
    // as CKVIPC_SHM_OPEN_NOT_READY.
    mapFiles();
    // A count that the data file cannot hold would send every reader past its end.
    if (!dataHolds(header_->elementCount)) {
        header_ = nullptr;
        data_ = nullptr;
        throw bip::interprocess_exception(bip::error_info(EINVAL));
    }
    count_ = header_->elementCount;
}

template <class T>
void CKVIPC<T>::openFiles(KvIpcOpenMode mode) {
    infoFile_ = openSegmentFile(infoName_, mode);
    infoFileOpen_ = true;
    dataFile_ = openSegmentFile(name_, mode);
}

template <class T>
void CKVIPC<T>::mapFiles() {
    infoRegion_ = bip::mapped_region(infoFile_, bip::read_write);
    dataRegion_ = bip::mapped_region(dataFile_, bip::read_write);
    // The region takes its size from the file, so a header file that is too short must be refused
    // before its fields are read.
    if (infoRegion_.get_size() < sizeof(KvIpcInfoHeader)) throw bip::interprocess_exception(bip::error_info(EINVAL));
    header_ = static_cast<KvIpcInfoHeader*>(infoRegion_.get_address());
    data_ = static_cast<T*>(dataRegion_.get_address());
}

template <class T>
bool CKVIPC<T>::dataHolds(std::size_t count) const {
    const std::size_t bytes = dataRegion_.get_size();
    // The first test keeps the unsigned subtraction from wrapping on a tiny file, and dividing
    // avoids overflow from a huge count. With 116 bytes and one-byte elements, 100 passes and 101
    // fails.
    return bytes >= kKvIpcTrailerBytes && count <= (bytes - kKvIpcTrailerBytes) / sizeof(T);
}

template <class T>
unsigned char* CKVIPC<T>::trailer() const {
    return data_ ? reinterpret_cast<unsigned char*>(data_) + count_ * sizeof(T) : nullptr;
}

template <class T>
int CKVIPC<T>::tryLock() {
    if (!header_) return CKVIPC_NOT_OPEN;
    const int result = kvIpcTryLockHeader(*header_);
    // Stays set after unlock(), so the destructor still removes the files once this side has taken
    // part.
    if (result == 0) heldLock_ = true;
    return result;
}

template <class T>
int CKVIPC<T>::unlock() {
    if (!header_) return CKVIPC_NOT_OPEN;
    try {
        kvIpcUnlockHeader(*header_);
        return 0;
    } catch (...) {
        return CKVIPC_UNLOCK_FAILURE;
    }
}

// The member bodies exist only in this source file, so a segment of another element type needs its
// own line here to link.
template class CKVIPC<KvIpcParams>;
template class CKVIPC<unsigned char>;
