// The band system of one closed-form solve between its assembly and its
// solve: what the solve needs once the alpha of the band is known.
#pragma once

#include <memory>
#include <vector>

#include "platform/sparse/direct_solve.h"

// Upper-triangle rows of the band system, one-based.
template <typename V>
struct BandMatrix {
    std::vector<V> values;
    std::vector<int> rowStart;
    std::vector<int> columns;
};

struct KCFMattBand {
    int width = 0;
    int height = 0;
    int n = 0;                                        // band pixels, the system's unknowns
    std::vector<int> pixel;                           // per variable: y * width + x
    BandMatrix<double> twice;                         // conjugate gradient only
    std::unique_ptr<kvsparse::MattingPhases> factor;  // direct solver only, factorised
};
