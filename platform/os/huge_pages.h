// Advice that a large block about to be filled be backed by huge pages.
// On small pages the page faults of a fresh block of several megabytes can
// cost more than the arithmetic done in it; where huge pages are not to be
// had, nothing changes.
#pragma once

#include <cstddef>
#include <vector>

namespace kvos {

// Blocks smaller than this are left as they are.
constexpr size_t kHugePageAdviceFrom = size_t(2) << 20;

// Advises the whole 2 MB pages inside [data, data + bytes). Call it before
// the block is first written: pages already touched stay as they are.
void offerHugePages(void* data, size_t bytes);

// Resizes a vector whose new elements are about to be written, offering
// huge pages to a block it has to allocate for them.
template <class T>
void resizeOfferingHugePages(std::vector<T>& v, size_t size) {
    if (size > v.capacity()) {
        v.reserve(size);
        offerHugePages(v.data(), size * sizeof(T));
    }
    v.resize(size);
}

}  // namespace kvos
