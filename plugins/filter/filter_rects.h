// The filter rectangle and the request rectangles: 32-bit forms from the
// big-document record when the host gives it and the plug-in uses them, the
// 16-bit forms otherwise; setting a rectangle writes both forms.
#pragma once
#include "platform/host/filter_record.h"

kvhost::HostRect32 GetFilterRect();
// The filter rectangle within the document: a host serves only pixels of the
// document, so nothing outside it is asked for or read.
kvhost::HostRect32 GetFilterRectInImage();
// Width times height in 64 bits, 0 for an empty rectangle, saturated at the
// largest 64-bit value: corners anywhere in the 32-bit range never overflow.
int64_t PixelsOf(const kvhost::HostRect32& rect);
// The host's memory fields are 32-bit: five bytes a pixel must fit them.
bool TooLargeForTheHost(int64_t pixels);
void SetInRect(const kvhost::HostRect32& rect);
void SetOutRect(const kvhost::HostRect32& rect);
void SetMaskRect(const kvhost::HostRect32& rect);
void SetAllRectsEmpty();
