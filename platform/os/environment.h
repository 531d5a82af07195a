// Environment variables, as the plug-ins test and read them.
#pragma once
#include <optional>
#include <string>

namespace kvos {

// True when the variable exists, whatever its value (an empty one too).
bool environmentHas(const char* name);
std::optional<std::string> environmentValue(const char* name);

}  // namespace kvos
