// Preconditions of the registry cache. A failed one is traced with its
// expression and the call does nothing, in every build.
#pragma once

bool regRequire(bool holds, const char* expression);

#define REG_REQUIRE(expression) regRequire(static_cast<bool>(expression), #expression)
