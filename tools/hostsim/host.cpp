/*
 * Hands loaded plug-ins tables of plain functions and routes their calls back to a Host object.
 * Suite functions carry no host argument, so they find it through gCurrent, which the constructor
 * sets and the destructor clears; message boxes and waits get it from the hostData pointer in
 * platform_. A plug-in acquires a suite by name and version, then calls through it, and
 * Host::play, get and suspendHistory do the work. A filter must be loaded before callFilter runs,
 * since that uses the entry point unchecked. What plug-ins show is logged in public members, and
 * scripted answers are read from others.
 */
#include "tools/hostsim/host.h"

#include <dlfcn.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/host/plugin_info.h"
#include "tools/hostsim/host_handles.h"

namespace hostsim {
namespace {

// The newest Host takes this over from an earlier one. While it is null, the suite functions that
// need a host return kSPBadParameterError.
Host* gCurrent = nullptr;

// The list suite is only probed by the plug-ins; it offers no calls here.
struct ActionListSuite {
    int32_t reserved;
};

// The control suite is absent here because its functions are members of HostCallbacks, declared
// further down; acquire handles that name itself.
const void* suiteTable(const std::string& name) {
    static const ActionListSuite listSuite{0};
    if (name == kvhost::kActionDescriptorSuiteName) return descriptorSuite();
    if (name == kvhost::kActionReferenceSuiteName) return referenceSuite();
    if (name == kvhost::kStringSuiteName) return stringSuite();
    if (name == kvhost::kHandleSuiteName) return handleSuite();
    if (name == kvhost::kActionListSuiteName) return &listSuite;
    return nullptr;
}

}  // namespace

// Plain functions the plug-ins call; each finds the active host.
struct HostCallbacks {
    static kvhost::HostStatus acquire(const char* name, int32_t version, const void** suite) {
        Host* host = gCurrent;
        if (!host || !name || !suite) return kvhost::kSPBadParameterError;
        *suite = nullptr;
        auto offered = host->offered_.find(name);
        // Versions must match exactly: a suite offered as {2, 3} is refused when asked for at 1 or
        // 4, with no fallback to a near one.
        if (offered == host->offered_.end() || !offered->second.count(version)) return kvhost::kSPSuiteNotFoundError;
        *suite = std::strcmp(name, kvhost::kActionControlSuiteName) == 0 ? controlSuite() : suiteTable(name);
        // A name can be offered through offerSuite without a table behind it. That ends here as
        // not found, before the count goes up.
        if (!*suite) return kvhost::kSPSuiteNotFoundError;
        // One total for all suites, lowered by release, so a plug-in that gives back what it took
        // leaves outstandingAcquisitions() where it was.
        ++host->outstanding_;
        return 0;
    }
    static kvhost::HostStatus release(const char* name, int32_t version) {
        Host* host = gCurrent;
        if (!host || !name) return kvhost::kSPBadParameterError;
        --host->outstanding_;
        return 0;
    }
    static uint8_t isEqual(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

    static kvhost::HostStatus play(kvhost::ActionDescriptor* result, uint32_t event, kvhost::ActionDescriptor d,
                                   int32_t options) {
        if (!gCurrent) return kvhost::kSPBadParameterError;
        kvhost::ActionDescriptorData out;
        const kvhost::HostStatus status = gCurrent->play(event, d, options, &out);
        // A descriptor is made only when the caller asked for one, and a failed play sets the
        // caller's pointer to null.
        if (result) *result = status == 0 ? newDescriptor(std::move(out)) : nullptr;
        return status;
    }
    static kvhost::HostStatus get(kvhost::ActionDescriptor* result, kvhost::ActionReference reference) {
        if (!gCurrent || !result || !reference) return kvhost::kSPBadParameterError;
        kvhost::ActionDescriptorData out;
        const kvhost::HostStatus status = gCurrent->get(*reference, out);
        *result = status == 0 ? newDescriptor(std::move(out)) : nullptr;
        return status;
    }
    static kvhost::HostStatus stringToType(const char* id, uint32_t* type) {
        if (!gCurrent || !id || !type) return kvhost::kSPBadParameterError;
        *type = gCurrent->typeID(id);
        return 0;
    }
    static kvhost::HostStatus addNotify(void* ref, uint32_t event, kvhost::NotifierProc proc, void* data) {
        if (!gCurrent || !proc) return kvhost::kSPBadParameterError;
        // Duplicates are kept: the same proc registered twice for an event is called twice.
        gCurrent->notifiers.push_back({ref, event, proc, data});
        return 0;
    }
    static kvhost::HostStatus removeNotify(void* ref, uint32_t event) {
        if (!gCurrent) return kvhost::kSPBadParameterError;
        // The proc is not compared, so one call drops every registration that this plugInRef made
        // for the event.
        std::erase_if(gCurrent->notifiers,
                      [&](const Host::Notifier& n) { return n.plugInRef == ref && n.event == event; });
        return 0;
    }
    static kvhost::HostStatus suspend(kvhost::ActionReference, kvhost::SuspendHistoryProc proc, void* data,
                                      kvhost::HostString name) {
        if (!gCurrent || !proc) return kvhost::kSPBadParameterError;
        return gCurrent->suspendHistory(proc, data, name ? name->text : std::string());
    }
    static const kvhost::ActionControlSuite* controlSuite() {
        static const kvhost::ActionControlSuite suite{play, get, stringToType, addNotify, removeNotify, suspend};
        return &suite;
    }

    // Copies the texts and pixels out of the face, so the log doesn't depend on the plug-in's
    // memory once the wait is over. A null face gives an empty record, and null texts become empty
    // strings.
    static CapturedWait capture(const kvhost::ModalWaitFace* face) {
        CapturedWait wait;
        if (!face) return wait;
        wait.caption = face->caption ? face->caption : "";
        for (int i = 0; i < 2; ++i) wait.lines[i] = face->lines[i] ? face->lines[i] : "";
        if (face->picture && face->pictureWidth > 0 && face->pictureHeight > 0) {
            wait.pictureWidth = face->pictureWidth;
            wait.pictureHeight = face->pictureHeight;
            // Three bytes per pixel with no row padding: a 4 by 2 picture takes 24 bytes. Widening
            // to size_t first keeps the product out of 32-bit arithmetic.
            wait.picture.assign(face->picture, face->picture + size_t(face->pictureWidth) * face->pictureHeight * 3);
        }
        return wait;
    }
    static int32_t messageBox(void* hostData, const char* text, const char* title, int32_t icon) {
        auto* host = static_cast<Host*>(hostData);
        host->messages.push_back({text ? text : "", title ? title : "", icon});
        // The same answer serves each box until the script changes messageAnswer; unlike
        // waitAnswers, it is not a queue.
        return host->messageAnswer;
    }
    static int32_t messageBoxWithAddress(void* hostData, const char* text, const char* title, int32_t icon,
                                         const char* address) {
        auto* host = static_cast<Host*>(hostData);
        host->messages.push_back({text ? text : "", title ? title : "", icon, address ? address : ""});
        return host->messageAnswer;
    }
    static int32_t openWebAddress(void* hostData, const char* address) {
        static_cast<Host*>(hostData)->openedAddresses.push_back(address ? address : "");
        return 0;
    }
    // Takes one scripted answer per wait. With the queue empty, the default answer applies and the
    // loop runs until the plug-in's own poll returns nonzero.
    static int32_t modalWait(void* hostData, const kvhost::ModalWaitFace* face, kvhost::ModalPollProc poll,
                             void* context, int32_t periodMs) {
        auto* host = static_cast<Host*>(hostData);
        host->waits.push_back(capture(face));
        WaitAnswer answer;
        if (!host->waitAnswers.empty()) {
            answer = host->waitAnswers.front();
            host->waitAnswers.pop_front();
        }
        host->waitPolls = 0;
        for (;;) {
            // Checked before sleeping and polling, so afterPolls 0 ends the wait without a single
            // poll, and 2 ends it after two. A poll that finishes earlier still wins and returns
            // kWaitPollDone.
            if (answer.end != kvhost::kWaitPollDone && host->waitPolls >= answer.afterPolls) return answer.end;
            if (host->realTimeWaits) std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
            ++host->waitPolls;
            // Runs ahead of the plug-in's poll, so a change the script makes here is already in
            // place when that poll looks.
            if (host->onWaitPoll) host->onWaitPoll(host->waitPolls);
            if (poll(context) != 0) return kvhost::kWaitPollDone;
        }
    }
};

Host::Host() {
    gCurrent = this;
    offerSuite(kvhost::kActionDescriptorSuiteName, {2, 3});
    offerSuite(kvhost::kActionListSuiteName, {1});
    offerSuite(kvhost::kActionReferenceSuiteName, {3});
    offerSuite(kvhost::kActionControlSuiteName, {2});
    offerSuite(kvhost::kHandleSuiteName, {2});
    offerSuite(kvhost::kStringSuiteName, {1});
    platform_.size = sizeof platform_;
    platform_.window = this;
    // The message box and wait callbacks cast this pointer straight back to Host*, so it must stay
    // a Host.
    platform_.hostData = this;
    platform_.messageBox = HostCallbacks::messageBox;
    platform_.modalWait = HostCallbacks::modalWait;
    platform_.messageBoxWithAddress = HostCallbacks::messageBoxWithAddress;
    platform_.openWebAddress = HostCallbacks::openWebAddress;
    // An empty document gives the history its first state, which deleteLastHistory relies on never
    // running out of.
    setDocument(newDocument(0, 0, 8));
}

Host::~Host() {
    if (automation_.library) dlclose(automation_.library);
    if (filter_.library) dlclose(filter_.library);
    disposeHandle(filter_.parameters);
    // The slot is a plain integer to the filter's entry point; the host treats what it holds as a
    // handle and disposes of it as one.
    disposeHandle(reinterpret_cast<kvhost::HostHandle>(filter_.dataSlot));
    // Leaves the pointer alone if a newer Host has taken over, so that one keeps receiving calls.
    if (gCurrent == this) gCurrent = nullptr;
}

Host* Host::current() { return gCurrent; }

void Host::setDocument(Document document) {
    document_ = std::move(document);
    history_.clear();
    history_.push_back({"Open", document_});
}

// Replaces the whole version set for the name rather than adding to it.
void Host::offerSuite(const std::string& name, std::set<int32_t> versions) { offered_[name] = std::move(versions); }

// Affects later acquires only; the count of outstanding acquisitions stays as it is.
void Host::withdrawSuite(const std::string& name) { offered_.erase(name); }

const kvhost::BasicSuite* Host::basicSuite() const {
    static const kvhost::BasicSuite suite{HostCallbacks::acquire, HostCallbacks::release, HostCallbacks::isEqual};
    return &suite;
}

// Hands out numbers on first use, from 0x10000 up: the first new string gets 0x10000, the next
// 0x10001. Asking again returns the same number, so plug-ins and the host agree on an ID as long
// as they share this Host.
uint32_t Host::typeID(const std::string& stringID) {
    auto it = typeIDs_.find(stringID);
    if (it != typeIDs_.end()) return it->second;
    return typeIDs_[stringID] = nextTypeID_++;
}

bool Host::loadFilter(const std::string& path, const std::string& eventStringID, const std::string& historyName,
                      std::string* error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = library ? reinterpret_cast<kvhost::PluginMainProc>(dlsym(library, kvhost::kFilterEntryName)) : nullptr;
    if (!entry) {
        if (error) *error = dlerror() ? dlerror() : "no entry " + std::string(kvhost::kFilterEntryName);
        if (library) dlclose(library);
        return false;
    }
    // The old filter is dropped only once the new one has its entry point, so a failed load leaves
    // the old one usable. Loading the same path again is fine too: dlopen counts references, and
    // this gives back the earlier one.
    if (filter_.library) dlclose(filter_.library);
    filter_.library = library;
    filter_.entry = entry;
    // Event and menu name come from the plug-in's own facts unless given.
    const auto* info = static_cast<const kvhost::PluginInfo*>(dlsym(library, kvhost::kPluginInfoName));
    // The plug-in states the size of its own record; one smaller than the host's layout is
    // ignored, so no field is read past its end.
    const bool hasInfo = info && info->size >= int32_t(sizeof(kvhost::PluginInfo));
    filter_.historyName = !historyName.empty() || !hasInfo ? historyName : std::string(info->menuName);
    filterEvent_ = typeID(!eventStringID.empty() || !hasInfo ? eventStringID : std::string(info->eventID));
    return true;
}

bool Host::loadAutomation(const std::string& path, std::string* error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry =
        library ? reinterpret_cast<kvhost::AutoPluginMainProc>(dlsym(library, kvhost::kAutomationEntryName)) : nullptr;
    if (!entry) {
        if (error) *error = dlerror() ? dlerror() : "no entry " + std::string(kvhost::kAutomationEntryName);
        if (library) dlclose(library);
        return false;
    }
    automation_.library = library;
    automation_.entry = entry;
    // The library and entry must be stored first, because callAutomation uses them. A failing
    // startup does not fail the load: its status is kept for automationStartupStatus().
    automationStartup_ = callAutomation(kvhost::kSelectorStartup);
    return true;
}

kvhost::HostStatus Host::callAutomation(const char* selector, const char* caller) {
    if (!automation_.entry) return kvhost::kSPBadParameterError;
    kvhost::PluginMessage message{basicSuite(), &automation_};
    return automation_.entry(caller, selector, &message);
}

int16_t Host::showFilterAbout() {
    kvhost::AboutRecord about{int32_t(sizeof(kvhost::AboutRecord)), &platform_, basicSuite(), &filter_};
    return callFilter(kvhost::filterSelectorAbout, &about);
}

// Logs the selector before the call and the result after it, so a selector is on record even while
// the filter is still running. The data slot is passed by address and keeps its value from one
// call to the next.
int16_t Host::callFilter(int16_t selector, void* block) {
    int16_t result = 0;
    selectorLog.push_back(selector);
    filter_.entry(selector, block, &filter_.dataSlot, &result);
    resultLog.push_back(result);
    return result;
}

void Host::notify(uint32_t event, const kvhost::ActionDescriptorData* descriptor, int32_t dialogOptions) {
    const std::vector<Notifier> listening = notifiers;  // a notifier may register or remove others
    for (const Notifier& n : listening) {
        if (n.event != event) continue;
        // Each listener gets its own copy, so changes made by one don't reach the next. The copy
        // is freed right after the call, and a listener must not hold on to it.
        kvhost::ActionDescriptor copy = descriptor ? newDescriptor(*descriptor) : nullptr;
        n.proc(event, copy, dialogOptions, n.data);
        freeDescriptor(copy);
    }
}

}  // namespace hostsim
