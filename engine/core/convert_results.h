// Result codes the converters share with other exports, under the names the
// converters use for them.
#pragma once
#include "kv_convert.h"

namespace kvconv {

constexpr int ENGINE_OK = KV_OK;
constexpr int ENGINE_ERR_LOGGED = KV_ERR_FAILURE;
constexpr int ENGINE_ERR_UNKNOWN = -1000;
constexpr int ENGINE_ERR_OUT_OF_MEMORY = KV_ERR_OUT_OF_MEMORY;

}  // namespace kvconv
