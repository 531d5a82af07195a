// Processor facts the engine sizes its worker pools by.
#pragma once

namespace kvos {

// Processor cores available to this process (at least 1).
int processorCoreCount();

}  // namespace kvos
