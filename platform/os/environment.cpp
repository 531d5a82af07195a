/*
 * Wraps getenv so that an unset variable stays distinct from one set to an empty string.
 */
#include "platform/os/environment.h"

#include <cstdlib>

namespace kvos {

bool environmentHas(const char* name) { return std::getenv(name) != nullptr; }

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

}  // namespace kvos
