// Preconditions of the registry cache. A failed one is traced with its
// expression and the call does nothing, in every build.
#pragma once
#include <string>

bool regRequire(bool holds, const char* expression);

#define REG_REQUIRE(expression) regRequire(static_cast<bool>(expression), #expression)

// A settings write that did not reach the file (its lock could not be taken
// or broken, the file could not be replaced) is skipped and traced with the
// value's name; the cached value stays.
bool regWritten(bool written, const std::string& name);
