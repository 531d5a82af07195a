/*
 * Prints a status as hex and as its four bytes, high byte first: 0x41745774 gives "err 0x41745774
 * (AtWt)".
 */
#include "plugins/common/trace/host_error_text.h"

#include <cstdio>

const char* FormatHostError(int32_t status) {
    static char text[64];
    if (status == 0) {
        std::snprintf(text, sizeof text, "0");
        return text;
    }
    // Unsigned, so -1 prints as 0xffffffff on a 64-bit long too.
    const auto bits = static_cast<uint32_t>(status);
    std::snprintf(text, sizeof text, "err 0x%lx (%c%c%c%c)", static_cast<unsigned long>(bits), char(bits >> 24),
                  char(bits >> 16), char(bits >> 8), char(bits));
    return text;
}
