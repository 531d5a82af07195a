// Copies a page's tags from one libtiff file to another, so a picture
// written back keeps everything it had: description, resolution and unit,
// orientation, ICC profile, private tags and the rest.
#pragma once
#include <tiffio.h>

// Every tag of in's current directory into out's, except the places of the
// pixel data (libtiff writes those) and the pointers to sub-directories
// (EXIF and GPS are rewritten by the caller; others cannot be kept). With
// straightAlpha the page gets one alpha sample after its colours (added or
// replacing the one it had), marked as unassociated alpha. False when
// libtiff refuses a value.
bool copyPageTags(TIFF* in, TIFF* out, bool straightAlpha);

// The tags of an EXIF or GPS directory (in's current one) into out's
// current one, made with TIFFCreateEXIFDirectory or TIFFCreateGPSDirectory.
bool copyCustomTags(TIFF* in, TIFF* out);
