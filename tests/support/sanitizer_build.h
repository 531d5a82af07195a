// Whether this test program runs under AddressSanitizer (or
// ThreadSanitizer): GCC says so with __SANITIZE_ADDRESS__, clang only
// through __has_feature. Tests that cost ten times as much there try fewer
// cases or leave whole-picture computes to the optimised build.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KV_UNDER_SANITIZER 1
#endif
#endif

#ifndef KV_UNDER_SANITIZER
#define KV_UNDER_SANITIZER 0
#endif
