// The host's basic suite as the current entry call handed it over; every
// suite holder acquires through it.
#pragma once
#include "platform/host/basic_suite.h"

extern const kvhost::BasicSuite* sSPBasic;
