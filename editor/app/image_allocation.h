// Qt's image readers refuse anything above 128 MB counted at four bytes a
// pixel, which turns away the trimap of a 48-megapixel picture although it
// holds one byte a pixel. The editor decides itself what it can hold.
#pragma once

// Pictures and trimaps of up to 256 megapixels (1 GB at four bytes a pixel).
constexpr int kImageAllocationLimitMB = 1024;

// For every picture and trimap the program reads from here on.
void raiseImageAllocationLimit();
