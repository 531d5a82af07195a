// What the plug-in needs of the host's record before it calls through it: a
// record without these callbacks is refused, never called through.
#pragma once
#include "platform/host/descriptor_reader.h"
#include "platform/host/filter_record.h"

// All four handle callbacks (new, lock, unlock, dispose).
bool HasHandleProcs(const kvhost::FilterRecord* record);
// The reader callbacks the plug-in walks a played descriptor with.
bool CanReadDescriptors(const kvhost::ReadDescriptorProcs* procs);
