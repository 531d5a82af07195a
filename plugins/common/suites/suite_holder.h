// A host suite acquired on first use and released when the holder goes out
// of scope. The logging variant steps down from the requested version to the
// lowest accepted one while the host answers "suite not found", traces a
// failure, and keeps the version it got. Failures are raised as the host's
// status, an unsigned 32-bit value.
#pragma once
#include <cstdint>

#include "platform/host/basic_suite.h"

using RaisedHostStatus = uint32_t;

class SuiteHolderBase {
public:
    SuiteHolderBase(const char* name, int32_t version);                  // plain
    SuiteHolderBase(const char* name, int32_t version, int32_t lowest);  // logging
    ~SuiteHolderBase() { Release(); }
    SuiteHolderBase(const SuiteHolderBase&) = delete;
    SuiteHolderBase& operator=(const SuiteHolderBase&) = delete;

    void Acquire();
    void Release();

    int32_t Version() const { return version_; }
    int32_t LowestVersion() const { return lowest_; }
    int32_t LastError() const { return error_; }
    bool Held() const { return suite_ != nullptr; }

protected:
    const void* GetRaw() {
        if (!suite_) Acquire();
        return suite_;
    }

private:
    void AcquirePlain();
    void AcquireLogging();

    const void* suite_ = nullptr;
    int32_t version_;
    int32_t lowest_;
    const char* name_;
    int32_t error_ = 0;
    bool logging_;
};

template <typename Suite>
class SuiteHolder : public SuiteHolderBase {
public:
    using SuiteHolderBase::SuiteHolderBase;
    const Suite* Get() { return static_cast<const Suite*>(GetRaw()); }
    const Suite* operator->() { return Get(); }
};
