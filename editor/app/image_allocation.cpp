/*
 * Sets Qt's process-wide allocation limit for image readers, in megabytes.
 */
#include "app/image_allocation.h"

#include <QImageReader>

void raiseImageAllocationLimit() { QImageReader::setAllocationLimit(kImageAllocationLimitMB); }
