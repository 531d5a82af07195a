// Everything the engine library exports.
#pragma once
#include "kv_compute.h"
#include "kv_convert.h"
#include "kv_export.h"
#include "kv_recover.h"
#include "kv_select.h"
#include "kv_setup.h"
#include "kv_tools.h"
