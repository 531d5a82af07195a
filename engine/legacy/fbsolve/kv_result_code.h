// The engine's result codes thrown by value from the colour solve.
#pragma once

namespace KvBase {
enum KVRC : int {
    KVRC_CELL_TOO_SMALL = 6,  // a cell narrower or lower than 3 pixels
    KVRC_SYSTEM_TOO_LARGE = 11,
};
}  // namespace KvBase
