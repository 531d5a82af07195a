// The filter rectangle and the request rectangles: 32-bit forms from the
// big-document record when the host gives it and the plug-in uses them, the
// 16-bit forms otherwise; setting a rectangle writes both forms.
#pragma once
#include "platform/host/filter_record.h"

kvhost::HostRect32 GetFilterRect();
void SetInRect(const kvhost::HostRect32& rect);
void SetOutRect(const kvhost::HostRect32& rect);
void SetMaskRect(const kvhost::HostRect32& rect);
void SetAllRectsEmpty();
