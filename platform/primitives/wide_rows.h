// Row loops built twice: for AVX2, whose lanes hold eight pixels and which
// has 32-bit multiplies and unsigned minima, and for the x86-64 baseline,
// chosen once per call by the processor. AVX2 alone brings no fused
// multiply-add, so float blends round exactly as in the baseline build.
#pragma once

namespace kvp {

inline bool hasWideRows() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

// Row is a function marked [[gnu::always_inline]]: its body is compiled
// into each caller below, with that caller's instruction set.
template <auto Row, typename... Args>
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2")))
#endif
void wideRow(Args... args) {
    Row(args...);
}

template <auto Row, typename... Args>
void baselineRow(Args... args) {
    Row(args...);
}

template <auto Row, typename... Args>
void runRow(bool wide, Args... args) {
    if (wide) wideRow<Row>(args...);
    else baselineRow<Row>(args...);
}

}  // namespace kvp
