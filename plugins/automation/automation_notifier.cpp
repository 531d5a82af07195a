// The notifier: a placeholder run of the filter is undone, the layer is
// prepared as the editor's settings say, and the filter is played again
// inside one history state.
#include <cstring>
#include <string>

#include "plugins/automation/automation_globals.h"
#include "plugins/common/trace/host_error_text.h"
#include "plugins/common/trace/plugin_trace.h"

namespace {

using kvhost::fourCC;

// When present and true in a notified descriptor, it marks the run as a placeholder to be
// replaced. VarnelEventHandler reads it and MyExecute erases it from the copy it plays.
constexpr uint32_t keyWaiting = fourCC("AtWg");
// Set to false in the replayed copy just before Play and erased from that copy afterwards.
constexpr uint32_t keyWait = fourCC("AtWt");
// The key under which the delete, select and duplicate steps put the reference to the object they
// act on. The mask step uses keyAt instead.
constexpr uint32_t keyNull = fourCC("null");
constexpr uint32_t keyName = fourCC("Nm  ");
constexpr uint32_t classLayer = fourCC("Lyr ");
constexpr uint32_t classDocument = fourCC("Dcmn");
constexpr uint32_t classChannel = fourCC("Chnl");
constexpr uint32_t classHistory = fourCC("HstS");
constexpr uint32_t typeOrdinal = fourCC("Ordn");
constexpr uint32_t enumTarget = fourCC("Trgt");
constexpr uint32_t enumLast = fourCC("Lst ");
constexpr uint32_t enumMask = fourCC("Msk ");
constexpr uint32_t enumRGB = fourCC("RGB ");
constexpr uint32_t keyMakeVisible = fourCC("MkVs");
constexpr uint32_t keyVersion = fourCC("Vrsn");
constexpr uint32_t keyNew = fourCC("Nw  ");
constexpr uint32_t keyAt = fourCC("At  ");
constexpr uint32_t keyUsing = fourCC("Usng");
constexpr uint32_t typeUserMask = fourCC("UsrM");
constexpr uint32_t enumRevealAll = fourCC("RvlA");
constexpr uint32_t eventDelete = fourCC("Dlt ");
constexpr uint32_t eventSelect = fourCC("slct");
constexpr uint32_t eventDuplicate = fourCC("Dplc");
constexpr uint32_t eventMake = fourCC("Mk  ");
constexpr size_t kLayerNameBytes = 512;
constexpr int32_t kDuplicateVersion = 2;

// Carries the notification through SuspendHistory's untyped pointer to MyExecute. It sits on
// VarnelEventHandler's stack, so it is valid only until that handler returns. The descriptor is
// borrowed from the host and is not freed here.
struct ReplayData {
    uint32_t event;
    kvhost::ActionDescriptor descriptor;
};

// Frees what a layer step made, whatever way it leaves.
struct Made {
    // The suites are members too: the destructor's body runs before members are destroyed, so they
    // are still there when the descriptor and reference are freed.
    DescriptorSuiteHolder descriptors;
    ReferenceSuiteHolder references;
    kvhost::ActionDescriptor descriptor = nullptr;
    kvhost::ActionReference reference = nullptr;
    // A handle still null was never made and is skipped. If the descriptor was made but the
    // reference failed, only the descriptor is freed.
    ~Made() {
        if (descriptor) descriptors->Free(descriptor);
        if (reference) references->Free(reference);
    }
};

// Plays one event on a descriptor made by build(made, prefix); returns the
// first failing call's status, traced with the routine's texts.
template <typename Build>
kvhost::HostStatus playLayerStep(const char* begin, uint32_t event, Build build) {
    // The text in begin serves twice, as the trace's routine name and as the prefix build puts
    // before its own error texts, hence the trailing space in the callers' strings.
    TraceText(begin, "Begin");
    try {
        // Declared inside the try, so its destructor has freed the handles before either catch
        // block returns a status.
        Made made;
        ControlSuiteHolder control;
        build(made, std::string(begin));
        kvhost::ActionDescriptor result = nullptr;
        // Layer steps play silently; the filter's replay in MyExecute passes the display option
        // instead.
        const kvhost::HostStatus status = control->Play(&result, event, made.descriptor, kvhost::plugInDialogSilent);
        // Freed before the status is checked, because checkStatus throws on failure and Made does
        // not know about this descriptor.
        if (result) made.descriptors->Free(result);
        checkStatus(status, (std::string(begin) + "pSActionControl->Play error ").c_str());
        return 0;
    } catch (RaisedHostStatus status) {
        // Here exceptions end and plain statuses begin: callers can trace a failed step and carry
        // on without a try of their own.
        return kvhost::HostStatus(status);
    } catch (...) {
        return kvhost::kSPBadParameterError;
    }
}

// Each handle is stored in m as soon as it is made, so when the second Make fails the first is
// still freed by Made's destructor.
void makeDescriptorAndReference(Made& m, const std::string& begin) {
    checkStatus(m.descriptors->Make(&m.descriptor), (begin + "descriptorProcs->Make error ").c_str());
    checkStatus(m.references->Make(&m.reference), (begin + "pSActionReference->Make error ").c_str());
}

// Names the state by position, the last one in the history, not by its title. It must therefore be
// played while the placeholder run is still the newest state.
kvhost::HostStatus PlayeventDeleteLastHistory() {
    return playLayerStep("KAutoVarnel PlayeventDeleteLastHistory ", eventDelete, [](Made& m, const std::string& b) {
        makeDescriptorAndReference(m, b);
        checkStatus(m.references->PutEnumerated(m.reference, classHistory, typeOrdinal, enumLast),
                    (b + "pSActionReference->PutEnumerated error ").c_str());
        checkStatus(m.descriptors->PutReference(m.descriptor, keyNull, m.reference),
                    (b + "descriptorProcs->PutReference error ").c_str());
    });
}

// The name pointer is captured as it is, which is enough because build runs before playLayerStep
// returns. Make-visible is put as 0 so that selecting a hidden layer does not ask the host to show
// it.
kvhost::HostStatus PlayeventSelectLayer(const char* name) {
    return playLayerStep("KAutoVarnel PlayeventSelectLayer ", eventSelect, [name](Made& m, const std::string& b) {
        makeDescriptorAndReference(m, b);
        checkStatus(m.references->PutName(m.reference, classLayer, name),
                    (b + "pSActionReference->PutName error ").c_str());
        checkStatus(m.descriptors->PutReference(m.descriptor, keyNull, m.reference),
                    (b + "pSActionControl->PutReference error ").c_str());
        checkStatus(m.descriptors->PutBoolean(m.descriptor, keyMakeVisible, 0),
                    (b + "pSActionControl->PutBoolean error ").c_str());
    });
}

// Acts on whichever layer is the target at that moment, so VarnelEventHandler has to reselect the
// right one first. The closing trace is written on success as well.
kvhost::HostStatus PlayeventDuplicateLayer() {
    const kvhost::HostStatus status =
        playLayerStep("KAutoVarnel PlayeventDuplicateLayer ", eventDuplicate, [](Made& m, const std::string& b) {
            makeDescriptorAndReference(m, b);
            checkStatus(m.references->PutEnumerated(m.reference, classLayer, typeOrdinal, enumTarget),
                        (b + "pSActionReference->PutEnumerated error ").c_str());
            checkStatus(m.descriptors->PutReference(m.descriptor, keyNull, m.reference),
                        (b + "descriptorProcs->PutReference error ").c_str());
            checkStatus(m.descriptors->PutInteger(m.descriptor, keyVersion, kDuplicateVersion),
                        (b + "descriptorProcs->PutInteger error ").c_str());
        });
    TraceText("KAutoVarnel PlayeventDuplicateLayer end error - ", FormatHostError(status));
    return status;
}

kvhost::HostStatus PlayeventMakeUserMask() {
    const kvhost::HostStatus status =
        playLayerStep("KAutoVarnel PlayeventMakeUserMask ", eventMake, [](Made& m, const std::string& b) {
            // Made one by one instead of through makeDescriptorAndReference, so the class of the
            // new object is in the descriptor before the reference to its place is built.
            checkStatus(m.descriptors->Make(&m.descriptor), (b + "descriptorProcs->Make error ").c_str());
            checkStatus(m.descriptors->PutClass(m.descriptor, keyNew, classChannel),
                        (b + "descriptorProcs->PutClass error ").c_str());
            checkStatus(m.references->Make(&m.reference), (b + "pSActionReference->Make error ").c_str());
            checkStatus(m.references->PutEnumerated(m.reference, classChannel, classChannel, enumMask),
                        (b + "PutEnumerated(ref0x38, classChannel, typeChannel, enumMask error ").c_str());
            checkStatus(m.descriptors->PutReference(m.descriptor, keyAt, m.reference),
                        (b + "descriptorProcs->PutReference error ").c_str());
            // A reveal-all mask hides nothing at first, so adding it leaves the layer looking the
            // same.
            checkStatus(m.descriptors->PutEnumerated(m.descriptor, keyUsing, typeUserMask, enumRevealAll),
                        (b + "PutEnumerated(desc0x100, keyUsing, typeUserMaskOptions, enumRevealAll error ").c_str());
        });
    TraceText("KAutoVarnel PlayeventMakeUserMask end ", FormatHostError(status));
    return status;
}

// A freshly made mask is itself the active channel. This selects the layer's RGB channels again,
// so that the filter played next works on the image and not on the mask.
kvhost::HostStatus PlayeventSelectChannelsInLayer() {
    return playLayerStep("KAutoVarnel PlayeventSelectChannelsInLayer ", eventSelect, [](Made& m, const std::string& b) {
        makeDescriptorAndReference(m, b);
        checkStatus(m.references->PutEnumerated(m.reference, classChannel, classChannel, enumRGB),
                    (b + "pSActionReference->PutEnumerated error ").c_str());
        checkStatus(m.descriptors->PutReference(m.descriptor, keyNull, m.reference),
                    (b + "descriptorProcs->PutReference error ").c_str());
        checkStatus(m.descriptors->PutBoolean(m.descriptor, keyMakeVisible, 0),
                    (b + "descriptorProcs->PutBoolean error ").c_str());
    });
}

// The target layer's descriptor, or null (traced) when the host has none.
kvhost::ActionDescriptor targetLayer(Made& made, const std::string& routine) {
    // Expects a fresh Made: handles already in it would be overwritten and lost. The result is the
    // same pointer as made.descriptor, so callers must neither free it nor use it after made is
    // gone. A failing call throws, which is why both callers invoke it inside a try.
    ControlSuiteHolder control;
    checkStatus(made.references->Make(&made.reference), (routine + "pSActionReference->Make error ").c_str());
    checkStatus(made.references->PutEnumerated(made.reference, classLayer, typeOrdinal, enumTarget),
                (routine + "pSActionReference->PutEnumerated error ").c_str());
    checkStatus(control->Get(&made.descriptor, made.reference), (routine + "pSActionControl->Get error ").c_str());
    return made.descriptor;
}

// Leaves the target layer's name in the caller's buffer, or an empty string if an exception
// interrupts the query. When the layer has no name key the buffer is not written at all, so the
// caller has to clear it beforehand, as VarnelEventHandler does.
void GetTargetLayerName(char* name, uint32_t length) {
    const std::string routine = "KAutoVarnel GetTargetLayerName ";
    TraceText(routine.c_str(), "Begin");
    try {
        Made made;
        kvhost::ActionDescriptor layer = targetLayer(made, routine);
        // HasKey's status is not looked at; starting from 0 means a call that fails without
        // writing has reads as "no such key".
        uint8_t has = 0;
        made.descriptors->HasKey(layer, keyName, &has);
        if (has) made.descriptors->GetString(layer, keyName, name, length);
        else TraceText("KAutoVarnel GetTargetLayerName descriptorProcs->HasKey(\"keyName\" ", "false");
    } catch (...) {
        name[0] = '\0';
    }
    TraceInt("KAutoVarnel GetTargetLayerName end - result -", 0);
}

// Any failure answers false, the same as a layer without a mask, and MyExecute then tries to make
// one.
bool TargetLayerHasMask() {
    const std::string routine = "KAutoVarnel TargetLayerHasMask ";
    TraceText(routine.c_str(), "Begin");
    bool result = false;
    try {
        Made made;
        ControlSuiteHolder control;
        kvhost::ActionDescriptor layer = targetLayer(made, routine);
        uint32_t key = 0;
        // This key is looked up by its string at run time, unlike the keys above, which are fixed
        // four-character codes.
        checkStatus(control->StringIDToTypeID("hasUserMask", &key),
                    (routine + "pSActionControl->StringIDToTypeID(\"hasUserMask\" error ").c_str());
        uint8_t has = 0, value = 0;
        made.descriptors->HasKey(layer, key, &has);
        // The value counts only if the key is there and GetBoolean itself succeeded. With has 1,
        // status 0 and value 1 the answer is true; with has 1 and a failing read it stays false,
        // untraced.
        if (has && made.descriptors->GetBoolean(layer, key, &value) == 0) result = value != 0;
        else if (!has) TraceText("KAutoVarnel TargetLayerHasMask descriptorProcs->HasKey(\"hasUserMask\" ", "false");
    } catch (...) {
        result = false;
    }
    TraceInt("KAutoVarnel TargetLayerHasMask end - result -", result);
    return result;
}

// For steps whose failure should not stop the exchange: it records the error and returns, where
// checkStatus would throw.
void traceIfFailed(kvhost::HostStatus status, const char* text) {
    if (status != 0) TraceText(text, FormatHostError(status));
}

// Called back by SuspendHistory, so the duplicate, the mask and the filter's run all fall into one
// history state. Works in three stages: prepare the layer, make a private copy of the descriptor,
// play the filter with it. The status goes back to the host and is also recorded in gVarnelData.
kvhost::HostStatus MyExecute(void* data) {
    auto* replay = static_cast<ReplayData*>(data);
    TraceText("KAutoVarnel MyExecute ", "Begin");
    kvhost::HostStatus status = 0;
    // Held outside the try because the clean-up after the catch blocks still needs descriptors.
    DescriptorSuiteHolder descriptors;
    HandleSuiteHolder handles;
    ControlSuiteHolder control;
    kvhost::ActionDescriptor copy = nullptr;
    kvhost::ActionDescriptor result = nullptr;
    try {
        bool exists = false;
        bool createNewLayer = GetBoolProperty("CREATE_NEW_LAYER", &exists);
        // The two settings default differently when absent: a new layer is made, a mask is not.
        // With neither stored, the layer is duplicated and the filter runs on it without a mask.
        if (!exists) createNewLayer = true;
        TraceInt("KAutoVarnel MyExecute createNewLayer - ", createNewLayer);
        const bool useLayerMask = GetBoolProperty("USE_LAYER_MASK", &exists) && exists;
        TraceInt("KAutoVarnel MyExecute useLayerMask - ", useLayerMask);
        if (createNewLayer) {
            TraceText("KAutoVarnel MyExecute ", "Creating a new layer");
            // A failure here or in the mask steps is only traced. The status is assigned again
            // further down, so the filter is still played, on whatever layer is then the target.
            status = PlayeventDuplicateLayer();
            traceIfFailed(status, "KAutoVarnel MyExecute PlayeventDuplicateLayer error ");
        }
        // Asked after the duplication, so the answer concerns the layer the filter will run on,
        // including a mask that came along with the copy. When no mask is wanted the host is not
        // queried at all.
        if (useLayerMask && !TargetLayerHasMask()) {
            TraceText("KAutoVarnel MyExecute ", "Creating a mask");
            status = PlayeventMakeUserMask();
            traceIfFailed(status, "KAutoVarnel MyExecute PlayeventMakeUserMask error ");
            status = PlayeventSelectChannelsInLayer();
            traceIfFailed(status, "KAutoVarnel MyExecute PlayeventSelectChannelsInLayer error ");
        }
        kvhost::HostHandle handle = nullptr;
        // Flattening the descriptor to a handle and reading it back gives an independent copy, so
        // the keys changed below do not alter the descriptor the host passed in.
        checkStatus(descriptors->AsHandle(replay->descriptor, &handle),
                    "KAutoVarnel MyExecute descriptorProcs->AsHandle error ");
        status = descriptors->HandleToDescriptor(handle, &copy);
        // Disposed before the status is checked: checkStatus may throw, and nothing after it would
        // release the handle.
        handles->Dispose(handle);
        checkStatus(status, "KAutoVarnel MyExecute descriptorProcs->HandleToDescriptor error ");
        checkStatus(descriptors->PutBoolean(copy, keyWait, 0),
                    "KAutoVarnel MyExecute descriptorProcs->PutBoolean error ");
        // The copy must not ask for another hand-over: a replay that came back
        // as a placeholder would otherwise start the whole exchange again.
        descriptors->Erase(copy, keyWaiting);
        // Playing the filter raises the very event this plug-in listens for. The flag covers the
        // whole of Play so that VarnelEventHandler, entered again from inside it, lets that
        // notification pass.
        gVarnelData.replaying = true;
        // Not passed to checkStatus: a failed run still has to clear the flag and erase the key,
        // and its status becomes the return value.
        status = control->Play(&result, replay->event, copy, kvhost::plugInDialogDisplay);
        gVarnelData.replaying = false;
        traceIfFailed(status, "KAutoVarnel MyExecute pSActionControl->Play error ");
        // Kept in a variable of its own, so that a failed Erase does not replace the status of the
        // filter's run.
        const kvhost::HostStatus erased = descriptors->Erase(copy, keyWait);
        traceIfFailed(erased, "KAutoVarnel MyExecute descriptorProcs->Erase error ");
    } catch (RaisedHostStatus raised) {
        // Needed for an exception that leaves Play: a flag left at true would make
        // VarnelEventHandler ignore every later request.
        gVarnelData.replaying = false;
        TraceText("KAutoVarnel MyExecute caught ", FormatHostError(int32_t(raised)));
        status = kvhost::HostStatus(raised);
    } catch (...) {
        gVarnelData.replaying = false;
        TraceText("KAutoVarnel MyExecute caught ", "...");
        status = kvhost::kSPBadParameterError;
    }
    // Reached on success and after either catch. Both pointers start as null, so only what was
    // really made is freed.
    if (result) descriptors->Free(result);
    if (copy) descriptors->Free(copy);
    // SetError ignores 0, so a successful run does not wipe out an error recorded earlier.
    gVarnelData.SetError(status);
    TraceText("KAutoVarnel MyExecute end error - ", FormatHostError(status));
    return status;
}

}  // namespace

// Decides whether a notified filter run was a placeholder and, if so, takes it back and has
// MyExecute play the real one. Other runs fall through with nothing changed. It returns no status,
// so a failure is recorded in gVarnelData instead.
void VarnelEventHandler(uint32_t event, kvhost::ActionDescriptor descriptor, int32_t, void*) {
    TraceText("KAutoVarnel VarnelEventHandler ", "Begin");
    // Without a descriptor there is no waiting key to read, so it leaves before any suite is asked
    // for.
    if (!descriptor) return;
    kvhost::HostStatus status = 0;
    kvhost::HostString historyName = nullptr;
    kvhost::ActionReference document = nullptr;
    DescriptorSuiteHolder descriptors;
    StringSuiteHolder strings;
    ControlSuiteHolder control;
    ReferenceSuiteHolder references;
    try {
        // All four suites are requested up front, before the document's history or layers are
        // touched.
        descriptors.Get();
        strings.Get();
        control.Get();
        references.Get();
        TraceText("KAutoVarnel VarnelEventHandler ", "1");
        // Stays false when the key is absent, which is how an ordinary run of the filter is told
        // apart from a placeholder.
        bool pluginDidWait = false;
        uint8_t has = 0;
        checkStatus(descriptors->HasKey(descriptor, keyWaiting, &has),
                    "KAutoVarnel VarnelEventHandler descriptorProcs->HasKey error ");
        if (has) {
            uint8_t value = 0;
            checkStatus(
                descriptors->GetBoolean(descriptor, keyWaiting, &value),
                "KAutoVarnel VarnelEventHandler descriptorProcs->GetBoolean(descriptor, waitingForAutomate error ");
            pluginDidWait = value != 0;
        }
        TraceText("KAutoVarnel VarnelEventHandler ", "3");
        // A notification of our own replay is never a new request.
        if (pluginDidWait && !gVarnelData.replaying) {
            ReplayData replay{event, descriptor};
            char name[kLayerNameBytes] = {};
            // The order of the next three steps matters. The name is read while the placeholder's
            // layer is still the target; deleting the history state can change the selection; the
            // layer is then selected again by that name.
            GetTargetLayerName(name, sizeof name);
            // Done before SuspendHistory, so that removing the placeholder is not itself part of
            // the new history state.
            traceIfFailed(PlayeventDeleteLastHistory(), "KAutoVarnel MyExecute PlayeventDeleteLastHistory error ");
            // An empty name means the layer could not be identified. The selection is then left as
            // it is and the replay goes ahead.
            if (name[0]) traceIfFailed(PlayeventSelectLayer(name), "KAutoVarnel MyExecute PlayeventSelectLayer error ");
            TraceText("KAutoVarnel VarnelEventHandler ", "4");
            // The length is passed without the terminating zero.
            checkStatus(strings->MakeFromCString(kHistoryName, uint32_t(std::strlen(kHistoryName)), &historyName),
                        "KAutoVarnel VarnelEventHandler aSZString->MakeFromCString err ");
            checkStatus(references->Make(&document), "KAutoVarnel VarnelEventHandler pSActionReference->Make err ");
            checkStatus(references->PutEnumerated(document, classDocument, typeOrdinal, enumTarget),
                        "KAutoVarnel VarnelEventHandler pSActionReference->PutEnumerated err ");
            TraceText("KAutoVarnel VarnelEventHandler ", "5");
            // MyExecute runs inside this call and reads replay, a local of this block, through the
            // pointer. Its changes appear in the history under historyName.
            status = control->SuspendHistory(document, MyExecute, &replay, historyName);
            checkStatus(status, "KAutoVarnel VarnelEventHandler pSActionControl->SuspendHistory err ");
        }
    } catch (RaisedHostStatus raised) {
        TraceText("KAutoVarnel VarnelEventHandler caught ", FormatHostError(int32_t(raised)));
        status = kvhost::HostStatus(raised);
    } catch (...) {
        TraceText("VarnelEventHandler MyExecute caught ", "...");
        status = kvhost::kSPBadParameterError;
    }
    // The string and the reference are made partway through the try, so each is released only if
    // it exists and its suite is still held.
    if (historyName && strings.Held()) strings->Release(historyName);
    if (document && references.Held()) references->Free(document);
    // An error already recorded is kept, so the one MyExecute stored is not replaced by what
    // SuspendHistory returned. If MyExecute recorded 5 and the status here is 7, the error remains
    // 5.
    if (gVarnelData.GetError() == 0) gVarnelData.SetError(status);
    TraceText("KAutoVarnel VarnelEventHandler ", "End");
}
