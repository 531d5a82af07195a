// Worker count of the sparse kit, fixed once when the engine loads.
#pragma once

namespace kvsparse {

void setThreadCount(int n);
int threadCount();

// True when a parallel region opened here would get the kit's workers
// from the runtime's pool: more than one worker, and no enclosing OpenMP
// construct. Inside an active construct the workers are busy already;
// inside an inactive one (a lone job of a parallel loop) every region
// starts its threads afresh, which costs more than these loops save.
bool mayOpenTeam();

}  // namespace kvsparse
