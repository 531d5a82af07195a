// The engine's exported C boundary: the export macro, the progress callback
// type and the result codes shared by every export.
#pragma once

#ifdef __cplusplus
#define KV_EXTERN_C extern "C"
#else
#define KV_EXTERN_C
#endif

#define KV_API KV_EXTERN_C __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// The engine calls this on the calling thread with total 1000000; the value
// it returns is ignored. Raising a failure inside it ends the call.
typedef int (*ProgressFn)(int done, int total, void* user);

enum KvResult {
    KV_OK = 1,
    KV_ERR_NOT_ENOUGH_MARKS = -5,
    KV_ERR_FAILURE = -6,
    KV_ERR_OUT_OF_MEMORY = -1,
    KV_ERR_RECOVERY_FAILED = -1000,
};

// Int failures raised inside the engine and returned unchanged by some exports.
enum KvThrownCode {
    ENGINE_THROW_IMAGE_ALLOC = 102,
    ENGINE_THROW_GUARD_ROW = 103,
};

#ifdef __cplusplus
}
#endif
