// The start selector of a run that does the work: the layer into the shared
// segments, the editor started and waited for, the outcome written back.
#pragma once

void DoStart();
