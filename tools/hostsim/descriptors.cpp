/*
 * Keeps typed values under numeric keys, in the order they were first put, and offers them to
 * callers through tables of functions. Put calls go through putItem and get calls through
 * withItem, which hold the shared checks. serializeDescriptor and parseDescriptor turn a
 * descriptor into bytes and back; handles and the filter record's reader are built on that pair.
 * Descriptors, references and strings share one live counter, raised on creation and lowered on
 * the final release. That counter and the reference counts are plain integers without locking, so
 * calls from several threads must not overlap.
 */
#include "tools/hostsim/descriptors.h"

#include <algorithm>
#include <cstring>

#include "tools/hostsim/host_handles.h"

using kvhost::HostStatus;

// Linear search; null when the key is absent. The result points into the items vector, so a later
// put or erase can leave it dangling.
const hostsim::DescItem* kvhost::ActionDescriptorData::find(uint32_t key) const {
    for (const auto& item : items)
        if (item.key == key) return &item;
    return nullptr;
}

// An existing item keeps its place in the order but has its value reset, so no field of its former
// type lingers; otherwise a new item goes to the end. The returned reference holds only until
// items next changes size.
hostsim::DescItem& kvhost::ActionDescriptorData::put(uint32_t key) {
    for (auto& item : items)
        if (item.key == key) {
            item.value = {};
            return item;
        }
    items.push_back({key, {}});
    return items.back();
}

namespace hostsim {
namespace {

// Covers descriptors, references and host strings together, so a leftover count says that
// something leaked but not which kind. Readers from openReader are not counted.
int gLiveDescriptors = 0;
// Leads the serialized bytes; parseDescriptor refuses input that starts with anything else.
constexpr uint32_t kFormatTag = 0x4b564431;  // "KVD1"

// --- bytes -----------------------------------------------------------------

void putU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// The length goes first and no terminator follows, so text with embedded zeros survives. "ab"
// takes six bytes: four for the length 2, then the two letters.
void putText(std::string& out, const std::string& text) {
    putU32(out, uint32_t(text.size()));
    out += text;
}

// A cursor over the bytes with a sticky flag: once a read would run past the end, ok stays false.
// Failed reads give zero or empty text, so a caller can read several fields in a row and test ok
// afterwards.
struct Reader {
    std::string_view bytes;
    size_t pos = 0;
    bool ok = true;
    uint32_t u32() {
        if (pos + 4 > bytes.size()) {
            ok = false;
            return 0;
        }
        uint32_t v;
        // Copied rather than read through a cast pointer, because after a text of odd length pos
        // is no longer a multiple of four.
        std::memcpy(&v, bytes.data() + pos, 4);
        pos += 4;
        return v;
    }
    std::string text() {
        const uint32_t n = u32();
        if (!ok || pos + n > bytes.size()) {
            ok = false;
            return {};
        }
        std::string t(bytes.substr(pos, n));
        pos += n;
        return t;
    }
};

// All six fields are written whatever the part's form, so reading needs no branches. A part with
// an empty name takes 24 bytes: five numbers and a zero text length.
void putReference(std::string& out, const std::vector<RefPart>& parts) {
    putU32(out, uint32_t(parts.size()));
    for (const RefPart& p : parts) {
        putU32(out, p.desiredClass);
        putU32(out, uint32_t(p.form));
        putText(out, p.name);
        putU32(out, p.number);
        putU32(out, p.enumType);
        putU32(out, p.enumValue);
    }
}

std::vector<RefPart> readReference(Reader& in) {
    std::vector<RefPart> parts(in.u32());
    for (RefPart& p : parts) {
        // After a failed read the remaining parts keep their defaults; parseDescriptor then drops
        // the whole result because ok is false.
        if (!in.ok) break;
        p.desiredClass = in.u32();
        p.form = RefForm(in.u32());
        p.name = in.text();
        p.number = in.u32();
        p.enumType = in.u32();
        p.enumValue = in.u32();
    }
    return parts;
}

// --- descriptor suite --------------------------------------------------------

template <typename T>
HostStatus withItem(kvhost::ActionDescriptor d, uint32_t key, uint32_t type, T&& read) {
    // Shared by the typed get functions. A null descriptor, a missing key and a wrong type each
    // have their own status, and read runs only after all three checks, so the caller's output
    // stays untouched on failure. Nothing is converted: asking for an integer as a float is a type
    // error.
    if (!d) return kvhost::kSPBadParameterError;
    const DescItem* item = d->find(key);
    if (!item) return kvhost::kHostKeyNotFoundError;
    if (item->value.type != type) return kvhost::kHostWrongTypeError;
    read(item->value);
    return kvhost::kStatusOK;
}

// Shared by the typed put functions. The type may change on overwrite: putting integer 5 and then
// a boolean under the same key leaves one boolean item whose integer is back at 0.
template <typename T>
HostStatus putItem(kvhost::ActionDescriptor d, uint32_t key, uint32_t type, T&& write) {
    if (!d) return kvhost::kSPBadParameterError;
    DescValue& value = d->put(key).value;  // put hands back a cleared value
    value.type = type;
    write(value);
    return kvhost::kStatusOK;
}

HostStatus dMake(kvhost::ActionDescriptor* d) {
    if (!d) return kvhost::kSPBadParameterError;
    *d = newDescriptor();
    return 0;
}
// A null descriptor counts as success here, whereas rFree and sRelease report null as an error.
HostStatus dFree(kvhost::ActionDescriptor d) {
    freeDescriptor(d);
    return 0;
}
HostStatus dHasKey(kvhost::ActionDescriptor d, uint32_t key, uint8_t* has) {
    if (!d || !has) return kvhost::kSPBadParameterError;
    *has = d->find(key) != nullptr;
    return 0;
}
// Succeeds even if the key was absent. Items behind an erased one move down, which shifts the
// indices that dGetKey takes.
HostStatus dErase(kvhost::ActionDescriptor d, uint32_t key) {
    if (!d) return kvhost::kSPBadParameterError;
    std::erase_if(d->items, [&](const DescItem& i) { return i.key == key; });
    return 0;
}
HostStatus dGetCount(kvhost::ActionDescriptor d, uint32_t* count) {
    if (!d || !count) return kvhost::kSPBadParameterError;
    *count = uint32_t(d->items.size());
    return 0;
}
// To list the keys, run index from 0 to the count from dGetCount minus one; keys come in stored
// order.
HostStatus dGetKey(kvhost::ActionDescriptor d, uint32_t index, uint32_t* key) {
    if (!d || !key || index >= d->items.size()) return kvhost::kSPBadParameterError;
    *key = d->items[index].key;
    return 0;
}
HostStatus dGetType(kvhost::ActionDescriptor d, uint32_t key, uint32_t* type) {
    if (!d || !type) return kvhost::kSPBadParameterError;
    const DescItem* item = d->find(key);
    if (!item) return kvhost::kHostKeyNotFoundError;
    *type = item->value.type;
    return 0;
}
HostStatus dPutInteger(kvhost::ActionDescriptor d, uint32_t key, int32_t v) {
    return putItem(d, key, kvhost::kTypeInteger, [&](DescValue& x) { x.integer = v; });
}
HostStatus dGetInteger(kvhost::ActionDescriptor d, uint32_t key, int32_t* v) {
    if (!v) return kvhost::kSPBadParameterError;
    return withItem(d, key, kvhost::kTypeInteger, [&](const DescValue& x) { *v = x.integer; });
}
HostStatus dPutFloat(kvhost::ActionDescriptor d, uint32_t key, double v) {
    return putItem(d, key, kvhost::kTypeFloat, [&](DescValue& x) { x.number = v; });
}
HostStatus dGetFloat(kvhost::ActionDescriptor d, uint32_t key, double* v) {
    if (!v) return kvhost::kSPBadParameterError;
    return withItem(d, key, kvhost::kTypeFloat, [&](const DescValue& x) { *v = x.number; });
}
// Any non-zero byte is stored as true, so 2 reads back as 1.
HostStatus dPutBoolean(kvhost::ActionDescriptor d, uint32_t key, uint8_t v) {
    return putItem(d, key, kvhost::kTypeBoolean, [&](DescValue& x) { x.boolean = v != 0; });
}
HostStatus dGetBoolean(kvhost::ActionDescriptor d, uint32_t key, uint8_t* v) {
    if (!v) return kvhost::kSPBadParameterError;
    return withItem(d, key, kvhost::kTypeBoolean, [&](const DescValue& x) { *v = x.boolean; });
}
HostStatus dPutString(kvhost::ActionDescriptor d, uint32_t key, const char* text) {
    if (!text) return kvhost::kSPBadParameterError;
    return putItem(d, key, kvhost::kTypeText, [&](DescValue& x) { x.text = text; });
}
HostStatus dGetString(kvhost::ActionDescriptor d, uint32_t key, char* text, uint32_t maxLength) {
    if (!text || maxLength == 0) return kvhost::kSPBadParameterError;
    return withItem(d, key, kvhost::kTypeText, [&](const DescValue& x) {
        // One byte is kept for the terminator and longer text is cut without an error: with
        // maxLength 4, "hello" comes back as "hel" and the status is still success.
        const size_t n = std::min<size_t>(x.text.size(), maxLength - 1);
        std::memcpy(text, x.text.data(), n);
        text[n] = '\0';
    });
}
// The type argument is the enumeration's own code and lands in enumType; the item's type is
// kTypeEnumerated regardless.
HostStatus dPutEnumerated(kvhost::ActionDescriptor d, uint32_t key, uint32_t type, uint32_t value) {
    return putItem(d, key, kvhost::kTypeEnumerated, [&](DescValue& x) {
        x.enumType = type;
        x.code = value;
    });
}
HostStatus dGetEnumerated(kvhost::ActionDescriptor d, uint32_t key, uint32_t* type, uint32_t* value) {
    if (!type || !value) return kvhost::kSPBadParameterError;
    return withItem(d, key, kvhost::kTypeEnumerated, [&](const DescValue& x) {
        *type = x.enumType;
        *value = x.code;
    });
}
// Uses the same code field as enumerated values; the item's type tells the two apart, so dGetClass
// on an enumerated item fails.
HostStatus dPutClass(kvhost::ActionDescriptor d, uint32_t key, uint32_t cls) {
    return putItem(d, key, kvhost::kTypeClass, [&](DescValue& x) { x.code = cls; });
}
HostStatus dGetClass(kvhost::ActionDescriptor d, uint32_t key, uint32_t* cls) {
    if (!cls) return kvhost::kSPBadParameterError;
    return withItem(d, key, kvhost::kTypeClass, [&](const DescValue& x) { *cls = x.code; });
}
// The parts are copied, so the caller still owns r and may change or free it afterwards.
HostStatus dPutReference(kvhost::ActionDescriptor d, uint32_t key, kvhost::ActionReference r) {
    if (!r) return kvhost::kSPBadParameterError;
    return putItem(d, key, kvhost::kTypeReference, [&](DescValue& x) { x.reference = r->parts; });
}
// On success the caller receives a new reference object with its own copy of the parts and must
// release it with rFree. It is made inside the callback, so a missing key or wrong type allocates
// nothing.
HostStatus dGetReference(kvhost::ActionDescriptor d, uint32_t key, kvhost::ActionReference* r) {
    if (!r) return kvhost::kSPBadParameterError;
    return withItem(d, key, kvhost::kTypeReference, [&](const DescValue& x) {
        *r = new kvhost::ActionReferenceData{x.reference};
        ++gLiveDescriptors;
    });
}
// The handle holds a snapshot: later changes to d do not reach it, and d still has to be freed.
HostStatus dAsHandle(kvhost::ActionDescriptor d, kvhost::HostHandle* h) {
    if (!d || !h) return kvhost::kSPBadParameterError;
    *h = descriptorToHandle(*d);
    return 0;
}
HostStatus dHandleToDescriptor(kvhost::HostHandle h, kvhost::ActionDescriptor* d) {
    if (!d) return kvhost::kSPBadParameterError;
    // Parsed before the output is written, so a null handle or malformed bytes leave *d alone. The
    // handle itself is not released here.
    auto parsed = handleToDescriptor(h);
    if (!parsed) return kvhost::kSPBadParameterError;
    *d = newDescriptor(std::move(*parsed));
    return 0;
}

// --- reference suite ----------------------------------------------------------

HostStatus rMake(kvhost::ActionReference* r) {
    if (!r) return kvhost::kSPBadParameterError;
    *r = new kvhost::ActionReferenceData;
    ++gLiveDescriptors;
    return 0;
}
HostStatus rFree(kvhost::ActionReference r) {
    if (!r) return kvhost::kSPBadParameterError;
    --gLiveDescriptors;
    delete r;
    return 0;
}
// The put calls below end here, which is where a null r is caught. Parts keep the order in which
// they are added, and repeated parts are kept.
HostStatus rAdd(kvhost::ActionReference r, RefPart part) {
    if (!r) return kvhost::kSPBadParameterError;
    r->parts.push_back(std::move(part));
    return 0;
}
HostStatus rPutName(kvhost::ActionReference r, uint32_t cls, const char* name) {
    if (!name) return kvhost::kSPBadParameterError;
    RefPart p;
    p.desiredClass = cls;
    p.form = RefForm::Name;
    p.name = name;
    return rAdd(r, p);
}
HostStatus rPutIndex(kvhost::ActionReference r, uint32_t cls, uint32_t index) {
    RefPart p;
    p.desiredClass = cls;
    p.form = RefForm::Index;
    p.number = index;
    return rAdd(r, p);
}
HostStatus rPutIdentifier(kvhost::ActionReference r, uint32_t cls, uint32_t id) {
    RefPart p;
    p.desiredClass = cls;
    p.form = RefForm::Identifier;
    p.number = id;
    return rAdd(r, p);
}
HostStatus rPutEnumerated(kvhost::ActionReference r, uint32_t cls, uint32_t type, uint32_t value) {
    RefPart p;
    p.desiredClass = cls;
    p.form = RefForm::Enumerated;
    p.enumType = type;
    p.enumValue = value;
    return rAdd(r, p);
}
// The form needs no setting, since a RefPart starts out as RefForm::Class.
HostStatus rPutClass(kvhost::ActionReference r, uint32_t cls) {
    RefPart p;
    p.desiredClass = cls;
    return rAdd(r, p);
}

// --- host strings ---------------------------------------------------------------

HostStatus sMake(const char* text, uint32_t length, kvhost::HostString* s) {
    // length is an upper bound: strnlen stops at an earlier zero byte, so "abc" with length 10
    // keeps three characters, and text that fills length bytes needs no terminator.
    if (!text || !s) return kvhost::kSPBadParameterError;
    *s = new kvhost::HostStringData{std::string(text, strnlen(text, length))};
    ++gLiveDescriptors;
    return 0;
}
HostStatus sAddRef(kvhost::HostString s) {
    if (!s) return kvhost::kSPBadParameterError;
    ++s->references;
    return 0;
}
// A string starts with one reference, which belongs to the caller of sMake; each sAddRef needs one
// more release. The live count drops with the last release, not the earlier ones.
HostStatus sRelease(kvhost::HostString s) {
    if (!s) return kvhost::kSPBadParameterError;
    if (--s->references == 0) {
        --gLiveDescriptors;
        delete s;
    }
    return 0;
}
// Includes the terminator, so a buffer of this size takes the whole text in sAsCString: "abc"
// gives 4. An empty string gives 1 and a null one 0.
uint32_t sLength(kvhost::HostString s) { return s ? uint32_t(s->text.size() + 1) : 0; }
HostStatus sAsCString(kvhost::HostString s, char* buffer, uint32_t size) {
    if (!s || !buffer || size == 0) return kvhost::kSPBadParameterError;
    const size_t n = std::min<size_t>(s->text.size(), size - 1);
    std::memcpy(buffer, s->text.data(), n);
    buffer[n] = '\0';
    return 0;
}

// --- descriptor reader of the filter record -------------------------------------

}  // namespace
}  // namespace hostsim

// A reader's own copy of the descriptor plus its position. current points into descriptor.items,
// so that vector must not change once reading has begun.
struct kvhost::DescriptorReaderState {
    kvhost::ActionDescriptorData descriptor;
    std::vector<uint32_t> wanted;  // empty: every key
    // Index of the item to look at next, already one past current when there is one.
    size_t next = 0;
    const hostsim::DescItem* current = nullptr;
};

namespace hostsim {
namespace {

// keys ends at its first zero, so zero cannot be asked for as a key; null or an empty list means
// no filter. The parsed copy does not depend on the handle afterwards. Bytes that do not parse
// give a null reader.
kvhost::DescriptorReader openReader(kvhost::HostHandle h, const uint32_t* keys) {
    auto parsed = handleToDescriptor(h);
    if (!parsed) return nullptr;
    auto* reader = new kvhost::DescriptorReaderState;
    reader->descriptor = std::move(*parsed);
    for (const uint32_t* k = keys; k && *k; ++k) reader->wanted.push_back(*k);
    return reader;
}

int16_t closeReader(kvhost::DescriptorReader reader) {
    delete reader;
    return 0;
}

// Keys come in the descriptor's order, not the order of the wanted list: with items A, B, C and
// wanted C, A, the calls give A, then C, then 0. Wanted keys that the descriptor lacks are passed
// over silently.
uint8_t readerNextKey(kvhost::DescriptorReader r, uint32_t* key, uint32_t* type, int32_t* flags) {
    if (!r) return 0;
    while (r->next < r->descriptor.items.size()) {
        const DescItem& item = r->descriptor.items[r->next++];
        const bool wanted =
            r->wanted.empty() || std::find(r->wanted.begin(), r->wanted.end(), item.key) != r->wanted.end();
        if (!wanted) continue;
        // The read functions take their value from here, so they work only after a call that
        // returned 1.
        r->current = &item;
        if (key) *key = item.key;
        if (type) *type = item.value.type;
        if (flags) *flags = 0;
        return 1;
    }
    // Without this, a read after the end would repeat the last value instead of failing.
    r->current = nullptr;
    return 0;
}

template <typename T>
int16_t readCurrent(kvhost::DescriptorReader r, uint32_t type, T* out, T DescValue::*field) {
    // The member pointer picks the field that goes with type, which lets the typed readers share
    // these checks. Reading does not advance, so the same value can be read again.
    if (!r || !r->current || !out) return kvhost::errMissingParameter;
    if (r->current->value.type != type) return kvhost::errMissingParameter;
    *out = r->current->value.*field;
    return 0;
}

int16_t readInteger(kvhost::DescriptorReader r, int32_t* v) {
    return readCurrent(r, kvhost::kTypeInteger, v, &DescValue::integer);
}
int16_t readFloat(kvhost::DescriptorReader r, double* v) {
    return readCurrent(r, kvhost::kTypeFloat, v, &DescValue::number);
}
int16_t readBoolean(kvhost::DescriptorReader r, uint8_t* v) {
    // The descriptor stores a bool and the caller passes a byte, so the value goes through a local
    // first.
    bool b = false;
    const int16_t status = readCurrent(r, kvhost::kTypeBoolean, &b, &DescValue::boolean);
    if (status == 0 && v) *v = b;
    return status;
}

}  // namespace

// Writes the tag and the item count, then for each item its key, type and all value fields, used
// or not. A descriptor with one integer takes 48 bytes: 8 in front and 40 for the item.
// parseDescriptor reads the same fields in the same order, so a change here needs its twin there.
std::string serializeDescriptor(const kvhost::ActionDescriptorData& descriptor) {
    std::string out;
    putU32(out, kFormatTag);
    putU32(out, uint32_t(descriptor.items.size()));
    for (const DescItem& item : descriptor.items) {
        const DescValue& v = item.value;
        putU32(out, item.key);
        putU32(out, v.type);
        putU32(out, v.boolean);
        putU32(out, uint32_t(v.integer));
        out.append(reinterpret_cast<const char*>(&v.number), sizeof v.number);
        putText(out, v.text);
        putU32(out, v.enumType);
        putU32(out, v.code);
        putReference(out, v.reference);
    }
    return out;
}

// Empty input already fails at the tag, because the reader then returns 0. Bytes after the last
// counted item are ignored.
std::optional<kvhost::ActionDescriptorData> parseDescriptor(std::string_view bytes) {
    Reader in{bytes};
    if (in.u32() != kFormatTag) return std::nullopt;
    const uint32_t count = in.u32();
    kvhost::ActionDescriptorData descriptor;
    for (uint32_t i = 0; i < count && in.ok; ++i) {
        DescItem item;
        item.key = in.u32();
        item.value.type = in.u32();
        item.value.boolean = in.u32() != 0;
        item.value.integer = int32_t(in.u32());
        // The double is copied past the Reader, so it needs its own bounds check and its own step
        // of pos.
        if (in.pos + sizeof(double) > bytes.size()) return std::nullopt;
        std::memcpy(&item.value.number, bytes.data() + in.pos, sizeof(double));
        in.pos += sizeof(double);
        item.value.text = in.text();
        item.value.enumType = in.u32();
        item.value.code = in.u32();
        item.value.reference = readReference(in);
        // Appended directly instead of through put, so order and any repeated keys come back as
        // they were written.
        descriptor.items.push_back(std::move(item));
    }
    // One short read rejects the whole descriptor; a partly filled one is not returned.
    if (!in.ok) return std::nullopt;
    return descriptor;
}

kvhost::HostHandle descriptorToHandle(const kvhost::ActionDescriptorData& descriptor) {
    const std::string bytes = serializeDescriptor(descriptor);
    kvhost::HostHandle handle = newHandle(int32_t(bytes.size()));
    std::memcpy(handle->bytes.data(), bytes.data(), bytes.size());
    return handle;
}

std::optional<kvhost::ActionDescriptorData> handleToDescriptor(kvhost::HostHandle handle) {
    if (!handle) return std::nullopt;
    return parseDescriptor(std::string_view(handle->bytes.data(), handle->bytes.size()));
}

// The count goes up here and down in freeDescriptor, so a descriptor handed to callers should be
// made and deleted through this pair.
kvhost::ActionDescriptor newDescriptor(kvhost::ActionDescriptorData data) {
    ++gLiveDescriptors;
    return new kvhost::ActionDescriptorData(std::move(data));
}

void freeDescriptor(kvhost::ActionDescriptor descriptor) {
    if (!descriptor) return;
    --gLiveDescriptors;
    delete descriptor;
}

int liveDescriptorCount() { return gLiveDescriptors; }

// The initialiser is positional: the functions have to stand in the order of the suite's members.
// The table is static, so the pointer stays valid between calls.
const kvhost::ActionDescriptorSuite* descriptorSuite() {
    static const kvhost::ActionDescriptorSuite suite{
        dMake,       dFree,         dHasKey,       dErase,         dGetCount,          dGetKey,
        dGetType,    dPutInteger,   dGetInteger,   dPutFloat,      dGetFloat,          dPutBoolean,
        dGetBoolean, dPutString,    dGetString,    dPutEnumerated, dGetEnumerated,     dPutClass,
        dGetClass,   dPutReference, dGetReference, dAsHandle,      dHandleToDescriptor};
    return &suite;
}

const kvhost::ActionReferenceSuite* referenceSuite() {
    static const kvhost::ActionReferenceSuite suite{rMake,          rFree,          rPutName, rPutIndex,
                                                    rPutIdentifier, rPutEnumerated, rPutClass};
    return &suite;
}

const kvhost::StringSuite* stringSuite() {
    static const kvhost::StringSuite suite{sMake, sAddRef, sRelease, sLength, sAsCString};
    return &suite;
}

kvhost::ReadDescriptorProcs* readDescriptorProcs() {
    static kvhost::ReadDescriptorProcs procs{1,           6,         openReader, closeReader, readerNextKey,
                                             readInteger, readFloat, readBoolean};
    return &procs;
}

}  // namespace hostsim
