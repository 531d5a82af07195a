// Worker count of the sparse kit, fixed once when the engine loads.
#pragma once

namespace kvsparse {

void setThreadCount(int n);
int threadCount();

}  // namespace kvsparse
