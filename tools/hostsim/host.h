// A scripted stand-in for the image host: it loads the filter and automation
// plug-ins, offers them its suites at chosen versions, keeps a document with
// layers and its history, runs the filter's selectors with pixel requests,
// plays events with descriptors, calls notifiers, and answers message boxes
// and the modal wait from a script. One host is active per process.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/host/action_suites.h"
#include "platform/host/basic_suite.h"
#include "platform/host/filter_record.h"
#include "tools/hostsim/descriptors.h"
#include "tools/hostsim/document.h"

namespace hostsim {

struct CapturedMessage {
    std::string text;
    std::string title;
    int32_t icon = 0;
    std::string addressButton;  // caption of the web-address button, if the box had one
};

// What a modal wait showed.
struct CapturedWait {
    std::string caption;
    std::string lines[2];
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
    std::vector<uint8_t> picture;  // B, G, R bytes, rows packed
};

// How the next modal wait ends: by its own poll, or by Enter or Esc after
// the given number of polls.
struct WaitAnswer {
    kvhost::ModalWaitEnd end = kvhost::kWaitPollDone;
    int afterPolls = 0;
};

struct HistoryState {
    std::string name;
    Document snapshot;
};

struct FilterRun;

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static Host* current();

    // --- document and history ---
    Document& document() { return document_; }
    void setDocument(Document document);  // also starts the history afresh
    const std::vector<HistoryState>& history() const { return history_; }

    // --- suites ---
    void offerSuite(const std::string& name, std::set<int32_t> versions);
    void withdrawSuite(const std::string& name);
    int outstandingAcquisitions() const { return outstanding_; }
    const kvhost::BasicSuite* basicSuite() const;
    uint32_t typeID(const std::string& stringID);

    // --- plug-ins ---
    // An empty event or history name is taken from the plug-in's exported facts.
    bool loadFilter(const std::string& path, const std::string& eventStringID = {}, const std::string& historyName = {},
                    std::string* error = nullptr);
    bool loadAutomation(const std::string& path, std::string* error = nullptr);
    kvhost::HostStatus callAutomation(const char* selector, const char* caller = kvhost::kCallerInterface);
    kvhost::HostStatus automationStartupStatus() const { return automationStartup_; }
    uint32_t filterEvent() const { return filterEvent_; }

    // --- runs ---
    // The user runs the filter from its menu: a history state and the
    // notifiers follow a run that succeeded.
    kvhost::HostStatus runFilterFromMenu();
    // Plays an event as a plug-in's Play does; result receives the run's
    // descriptor when asked for.
    kvhost::HostStatus play(uint32_t event, const kvhost::ActionDescriptorData* descriptor, int32_t dialogOptions,
                            kvhost::ActionDescriptorData* result = nullptr);
    kvhost::HostStatus suspendHistory(kvhost::SuspendHistoryProc proc, void* data, const std::string& name);
    kvhost::HostStatus get(const kvhost::ActionReferenceData& reference, kvhost::ActionDescriptorData& result);

    // Selectors of every filter call so far, in order, and the result words.
    std::vector<int16_t> selectorLog;
    std::vector<int16_t> resultLog;
    // Calls the filter with the about selector.
    int16_t showFilterAbout();

    // --- user answers ---
    std::vector<CapturedMessage> messages;
    int32_t messageAnswer = 1;  // kvhost::MessageAnswer
    std::vector<std::string> openedAddresses;
    std::deque<WaitAnswer> waitAnswers;
    std::vector<CapturedWait> waits;  // every modal wait, in order
    int waitPolls = 0;                // polls of the last wait
    std::function<void(int poll)> onWaitPoll;
    bool realTimeWaits = true;  // sleep the period between polls
    bool askParametersEveryRun = false;
    // A broken or hostile host: changes the filter record of each run once it
    // is built (null callbacks, rectangles beyond the document, ...), and may
    // start the filter without preparing it.
    std::function<void(kvhost::FilterRecord&)> tamperFilterRecord;
    bool skipPrepare = false;

    struct Notifier {
        void* plugInRef;
        uint32_t event;
        kvhost::NotifierProc proc;
        void* data;
    };
    std::vector<Notifier> notifiers;

private:
    friend struct HostCallbacks;
    friend int16_t advanceStateOf(kvhost::FilterRecord* record);

    struct FilterPlugin {
        void* library = nullptr;
        kvhost::PluginMainProc entry = nullptr;
        kvhost::HostHandle parameters = nullptr;
        intptr_t dataSlot = 0;
        std::string historyName;
    };
    struct AutomationPlugin {
        void* library = nullptr;
        kvhost::AutoPluginMainProc entry = nullptr;
    };

    kvhost::HostStatus runFilter(const kvhost::ActionDescriptorData* descriptor, int32_t dialogOptions,
                                 kvhost::ActionDescriptorData* result);
    int16_t callFilter(int16_t selector, void* block);
    kvhost::HostStatus playBuiltIn(uint32_t event, const kvhost::ActionDescriptorData* descriptor, std::string& name);
    void pushHistory(const std::string& name);
    bool deleteLastHistory();
    void notify(uint32_t event, const kvhost::ActionDescriptorData* descriptor, int32_t dialogOptions);

    Document document_;
    std::vector<HistoryState> history_;
    std::map<std::string, std::set<int32_t>> offered_;
    std::map<std::string, uint32_t> typeIDs_;
    uint32_t nextTypeID_ = 0x10000;
    int outstanding_ = 0;
    int playDepth_ = 0;
    int suspendDepth_ = 0;
    FilterPlugin filter_;
    AutomationPlugin automation_;
    uint32_t filterEvent_ = 0;
    kvhost::HostStatus automationStartup_ = 0;
    kvhost::HostPlatform platform_{};
    FilterRun* run_ = nullptr;
};

}  // namespace hostsim
