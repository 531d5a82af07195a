/*
 * Acquires a host suite through the shared sSPBasic pointer and gives it back under the name and
 * version it was acquired with. The constructor chosen decides which path Acquire takes. On a host
 * error both paths clear suite_ before they throw, so Release then has nothing to return.
 */
#include "plugins/common/suites/suite_holder.h"

#include "plugins/common/suites/basic_suite_ref.h"
#include "plugins/common/trace/host_error_text.h"
#include "plugins/common/trace/plugin_trace.h"

SuiteHolderBase::SuiteHolderBase(const char* name, int32_t version)
    : version_(version), lowest_(version), name_(name), logging_(false) {}

SuiteHolderBase::SuiteHolderBase(const char* name, int32_t version, int32_t lowest)
    : version_(version), lowest_(lowest), name_(name), logging_(true) {}

void SuiteHolderBase::Acquire() {
    if (logging_) AcquireLogging();
    else AcquirePlain();
}

void SuiteHolderBase::AcquirePlain() {
    if (!sSPBasic) throw RaisedHostStatus(kvhost::kSPBadParameterError);
    error_ = sSPBasic->AcquireSuite(name_, version_, &suite_);
    if (error_ != 0) {
        suite_ = nullptr;
        throw RaisedHostStatus(error_);
    }
}

void SuiteHolderBase::AcquireLogging() {
    if (!sSPBasic) {
        TraceText("KAutoVarnel AcquireSuite error - ", "sSPBasic == NULL");
        throw RaisedHostStatus(kvhost::kSPBadParameterError);
    }
    for (;;) {
        error_ = sSPBasic->AcquireSuite(name_, version_, &suite_);
        if (error_ == kvhost::kSPSuiteNotFoundError && version_ > lowest_) {
            // The lowered number stays in version_, because Release must name the version really
            // acquired: asked for 4 with 2 as the lowest, a host that has only 3 leaves 3 here.
            --version_;
            continue;
        }
        break;
    }
    if (error_ != 0) {
        suite_ = nullptr;
        TraceText("KAutoVarnel AcquireSuite error - ", FormatHostError(error_));
        throw RaisedHostStatus(error_);
    }
}

void SuiteHolderBase::Release() {
    if (!suite_ || !name_ || !sSPBasic) return;
    sSPBasic->ReleaseSuite(name_, version_);
    suite_ = nullptr;
}
