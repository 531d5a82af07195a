// Limits the parallel runtime's worker count for a stretch of work and
// restores it afterwards. Calls do not nest: a second limit saves the
// already limited count. Call from the calling thread between parallel
// regions.
#pragma once

namespace kvlegacy {

void limitThreads(int maximum);
// Sets the count saved by the last limit; 4 when nothing was limited yet.
void restoreThreads();

}  // namespace kvlegacy
