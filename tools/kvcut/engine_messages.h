// The engine's result codes as sentences a user understands.
#pragma once
#include <string>

namespace kvcut {

std::string engineResultMessage(int result);

}  // namespace kvcut
