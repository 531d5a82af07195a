// Events the stand-in host plays itself, its history and the Get of the
// target layer.
#include "tools/hostsim/host.h"

namespace hostsim {
namespace {

using kvhost::fourCC;

// Bounds events played from inside a running one, such as a filter that plays its own event: eight
// may nest, and the ninth gets kSPBadParameterError.
constexpr int kMaxPlayDepth = 8;
// Under this key an event's descriptor carries the reference to what it acts on; playBuiltIn reads
// its target from there.
constexpr uint32_t kKeyNull = fourCC("null");
// Codes have exactly four characters, so shorter ones are padded and the spaces count in
// comparisons.
constexpr uint32_t kKeyName = fourCC("Nm  ");
constexpr uint32_t kKeyUsing = fourCC("Usng");
constexpr uint32_t kKeyNew = fourCC("Nw  ");
constexpr uint32_t kClassLayer = fourCC("Lyr ");
constexpr uint32_t kClassChannel = fourCC("Chnl");
constexpr uint32_t kClassHistory = fourCC("HstS");
constexpr uint32_t kClassDocument = fourCC("Dcmn");
constexpr uint32_t kValueTarget = fourCC("Trgt");
constexpr uint32_t kValueLast = fourCC("Lst ");
constexpr uint32_t kValueRGB = fourCC("RGB ");
constexpr uint32_t kValueMask = fourCC("Msk ");
constexpr uint32_t kValueRevealAll = fourCC("RvlA");
constexpr uint32_t kValueHideAll = fourCC("HdAl");
constexpr uint32_t kEventDelete = fourCC("Dlt ");
constexpr uint32_t kEventSelect = fourCC("slct");
constexpr uint32_t kEventDuplicate = fourCC("Dplc");
constexpr uint32_t kEventMake = fourCC("Mk  ");

// Returns a pointer into the descriptor, valid only as long as that is unchanged. A missing key,
// another value type or an empty reference all give null.
const RefPart* firstPart(const kvhost::ActionDescriptorData* d, uint32_t key) {
    if (!d) return nullptr;
    const DescItem* item = d->find(key);
    if (!item || item->value.type != kvhost::kTypeReference || item->value.reference.empty()) return nullptr;
    return &item->value.reference.front();
}

bool isEnumerated(const RefPart* p, uint32_t cls, uint32_t value) {
    return p && p->desiredClass == cls && p->form == RefForm::Enumerated && p->enumValue == value;
}

}  // namespace

void Host::pushHistory(const std::string& name) {
    // Inside suspendHistory single steps leave no state. With nested suspensions the inner one's
    // state is swallowed as well, and only the outermost adds one.
    if (suspendDepth_ > 0) return;
    history_.push_back({name, document_});
}

bool Host::deleteLastHistory() {
    // The first state has to stay, as the document is restored from the state before the deleted
    // one. From Open, A, B one call leaves Open, A and the document as it was at A.
    if (history_.size() < 2) return false;
    history_.pop_back();
    document_ = history_.back().snapshot;
    return true;
}

kvhost::HostStatus Host::runFilterFromMenu() {
    kvhost::ActionDescriptorData result;
    const kvhost::HostStatus status = runFilter(nullptr, kvhost::plugInDialogDisplay, &result);
    if (status != 0) return status;
    // The state goes in before the notifiers run, so a listener that deletes the last history
    // state undoes this run.
    pushHistory(filter_.historyName);
    notify(filterEvent_, result.items.empty() ? nullptr : &result, kvhost::plugInDialogDisplay);
    return 0;
}

kvhost::HostStatus Host::play(uint32_t event, const kvhost::ActionDescriptorData* descriptor, int32_t dialogOptions,
                              kvhost::ActionDescriptorData* result) {
    if (playDepth_ >= kMaxPlayDepth) return kvhost::kSPBadParameterError;
    ++playDepth_;
    kvhost::HostStatus status;
    kvhost::ActionDescriptorData out;
    std::string name;
    // The entry check matters because filterEvent_ is 0 until a filter is loaded, and event 0
    // would otherwise match.
    const bool isFilter = filter_.entry && event == filterEvent_;
    if (isFilter) {
        status = runFilter(descriptor, dialogOptions, &out);
        name = filter_.historyName;
    } else {
        status = playBuiltIn(event, descriptor, name);
        // Built-in events produce no values of their own, so result and notifiers receive the
        // descriptor that was played.
        if (descriptor) out = *descriptor;
    }
    --playDepth_;
    if (status != 0) return status;
    // Selections and history deletions are no edits: they leave no state.
    if (!name.empty()) pushHistory(name);
    if (result) *result = out;
    // A filter that returned no items is announced with a null descriptor. Built-in events can't
    // succeed without one, since each branch of playBuiltIn needs it.
    const bool hasDescriptor = !isFilter || !out.items.empty();
    notify(event, hasDescriptor ? &out : nullptr, dialogOptions);
    return 0;
}

kvhost::HostStatus Host::suspendHistory(kvhost::SuspendHistoryProc proc, void* data, const std::string& name) {
    const Document before = document_;
    ++suspendDepth_;
    const kvhost::HostStatus status = proc(data);
    // Must come down before pushHistory below, which does nothing while the depth is above zero.
    --suspendDepth_;
    if (status != 0) {
        // All or nothing: a failed step undoes what the others did.
        document_ = before;
        return status;
    }
    pushHistory(name);
    return 0;
}

// Sets name only for edits; play takes a name left empty as the sign to add no history state.
kvhost::HostStatus Host::playBuiltIn(uint32_t event, const kvhost::ActionDescriptorData* d, std::string& name) {
    const RefPart* target = firstPart(d, kKeyNull);
    Layer* layer = document_.targetLayer();
    if (event == kEventDelete && isEnumerated(target, kClassHistory, kValueLast)) {
        return deleteLastHistory() ? 0 : kvhost::kHostNoTargetError;
    }
    if (event == kEventSelect && target && target->desiredClass == kClassLayer && target->form == RefForm::Name) {
        const int index = document_.findLayer(target->name);
        if (index < 0) return kvhost::kHostNoTargetError;
        document_.target = index;
        // Leaves mask editing, so it isn't carried over to a layer that may have no mask.
        document_.compositeChannelSelected = true;
        return 0;
    }
    if (event == kEventSelect && target && target->desiredClass == kClassChannel) {
        if (target->enumValue == kValueMask && (!layer || !layer->hasMask())) return kvhost::kHostNoTargetError;
        // Any channel other than RGB, the mask included, counts as not composite.
        document_.compositeChannelSelected = target->enumValue == kValueRGB;
        return 0;
    }
    if (event == kEventDuplicate && isEnumerated(target, kClassLayer, kValueTarget)) {
        if (!layer) return kvhost::kHostNoTargetError;
        // Copied by value first, because the insert may move the elements of document_.layers.
        Layer copy = *layer;
        copy.name += " copy";
        // The copy becomes an ordinary layer, so a duplicated background can take a mask, which
        // the original is refused below.
        copy.background = false;
        copy.transparencyLocked = false;
        // Goes directly after the target and becomes the new target: with target 1, the copy lands
        // at index 2 and target turns 2.
        document_.layers.insert(document_.layers.begin() + document_.target + 1, std::move(copy));
        ++document_.target;
        name = "Duplicate Layer";
        return 0;
    }
    if (event == kEventMake && d && d->find(kKeyNew) && d->find(kKeyNew)->value.code == kClassChannel) {
        const DescItem* usingItem = d->find(kKeyUsing);
        const uint32_t how = usingItem ? usingItem->value.code : kValueRevealAll;
        if (!layer || layer->hasMask() || layer->background || (how != kValueRevealAll && how != kValueHideAll))
            return kvhost::kHostNoTargetError;
        // One value per pixel, so a 4 by 3 document gets 12: the full value shows the layer
        // everywhere, 0 hides it.
        layer->mask.assign(size_t(document_.width) * document_.height,
                           how == kValueRevealAll ? document_.fullValue() : 0);
        document_.compositeChannelSelected = false;  // a new mask becomes the channel being edited
        name = "Add Layer Mask";
        return 0;
    }
    // Also reached by a known event whose target has a form or class that no branch accepts.
    return kvhost::kHostEventUnknownError;
}

// Looks only at the first part of the reference and ignores the rest. On an error, result is left
// untouched.
kvhost::HostStatus Host::get(const kvhost::ActionReferenceData& reference, kvhost::ActionDescriptorData& result) {
    const RefPart* part = reference.parts.empty() ? nullptr : &reference.parts.front();
    if (isEnumerated(part, kClassLayer, kValueTarget)) {
        const Layer* layer = document_.targetLayer();
        if (!layer) return kvhost::kHostNoTargetError;
        auto& nameItem = result.put(kKeyName);
        nameItem.value.type = kvhost::kTypeText;
        nameItem.value.text = layer->name;
        // The key comes from typeID, so a plug-in finds the item by converting the same string
        // through stringToType.
        auto& maskItem = result.put(typeID("hasUserMask"));
        maskItem.value.type = kvhost::kTypeBoolean;
        maskItem.value.boolean = layer->hasMask();
        auto& backgroundItem = result.put(typeID("background"));
        backgroundItem.value.type = kvhost::kTypeBoolean;
        backgroundItem.value.boolean = layer->background;
        return 0;
    }
    if (isEnumerated(part, kClassDocument, kValueTarget)) {
        auto& width = result.put(fourCC("Wdth"));
        width.value.type = kvhost::kTypeInteger;
        width.value.integer = document_.width;
        auto& height = result.put(fourCC("Hght"));
        height.value.type = kvhost::kTypeInteger;
        height.value.integer = document_.height;
        return 0;
    }
    return kvhost::kHostNoTargetError;
}

}  // namespace hostsim
