// The small selector handlers and the reading of a played descriptor.
#pragma once
#include <cstdint>

void DoAbout(void* aboutRecord);
void DoParameters();
void DoPrepare();
void DoContinue();
void DoFinish();

// 0 for 8 bits per channel, 1 for 16; other modes raise filterBadMode.
int IsSixteenBitMode();
// The display flag of this run; consumes the played descriptor.
int16_t ReadScriptParameters(bool* showDialog);
