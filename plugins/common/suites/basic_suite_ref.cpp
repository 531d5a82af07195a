/*
 * Defines the one shared suite pointer, null until something assigns it.
 */
#include "plugins/common/suites/basic_suite_ref.h"

const kvhost::BasicSuite* sSPBasic = nullptr;
