// The stand-in host's action descriptors and references: ordered keyed
// values, turned into handle bytes and back.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/action_suites.h"
#include "platform/host/descriptor_reader.h"

namespace hostsim {

enum class RefForm : uint32_t { Name = 1, Index, Identifier, Enumerated, Class };

struct RefPart {
    uint32_t desiredClass = 0;
    RefForm form = RefForm::Class;
    std::string name;
    uint32_t number = 0;  // index or identifier
    uint32_t enumType = 0;
    uint32_t enumValue = 0;
};

struct DescValue {
    uint32_t type = 0;  // a kvhost::kType* code
    bool boolean = false;
    int32_t integer = 0;
    double number = 0;
    std::string text;
    uint32_t enumType = 0;
    uint32_t code = 0;  // enumerated value or class
    std::vector<RefPart> reference;
};

struct DescItem {
    uint32_t key = 0;
    DescValue value;
};

}  // namespace hostsim

struct kvhost::ActionDescriptorData {
    std::vector<hostsim::DescItem> items;
    const hostsim::DescItem* find(uint32_t key) const;
    hostsim::DescItem& put(uint32_t key);
};

struct kvhost::ActionReferenceData {
    std::vector<hostsim::RefPart> parts;
};

struct kvhost::HostStringData {
    std::string text;
    int references = 1;
};

namespace hostsim {

std::string serializeDescriptor(const kvhost::ActionDescriptorData& descriptor);
std::optional<kvhost::ActionDescriptorData> parseDescriptor(std::string_view bytes);

kvhost::HostHandle descriptorToHandle(const kvhost::ActionDescriptorData& descriptor);
std::optional<kvhost::ActionDescriptorData> handleToDescriptor(kvhost::HostHandle handle);

const kvhost::ActionDescriptorSuite* descriptorSuite();
const kvhost::ActionReferenceSuite* referenceSuite();
const kvhost::StringSuite* stringSuite();
kvhost::ReadDescriptorProcs* readDescriptorProcs();

// Objects made through the suites and not yet freed, for leak checks.
int liveDescriptorCount();

kvhost::ActionDescriptor newDescriptor(kvhost::ActionDescriptorData data = {});
void freeDescriptor(kvhost::ActionDescriptor descriptor);

}  // namespace hostsim
