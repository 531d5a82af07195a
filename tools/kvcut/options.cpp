/*
 * Parses the command line into an Options and holds the help text. Flags and names may be mixed in
 * any order: flags are set as they are met, while names are collected and assigned by position at
 * the end. On failure the caller gets a reason and prints it with the usage line.
 */
#include "options.h"

#include <vector>

namespace kvcut {

bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Does not end the loop, so an unknown option next to --help is still an error.
        if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--quick") o.quick = true;
        else if (a == "--lower") o.lower = true;
        else if (a == "--recover") o.recover = true;
        else if (a == "--verbose" || a == "-v") o.verbose = true;
        else if (a == "--progress") o.progress = true;
        else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" does not get here; it is taken as a name.
            error = "unknown option " + a;
            return false;
        } else positional.push_back(a);
    }
    // Comes before the count check, so --help works without the three names.
    if (o.help) return true;
    if (positional.size() != 3) {
        error = "expected PICTURE TRIMAP OUT_PREFIX, got " + std::to_string(positional.size()) + " names";
        return false;
    }
    // The three names are stored only once their count is right; flags may already be set when
    // parsing fails.
    o.picture = positional[0];
    o.trimap = positional[1];
    o.outPrefix = positional[2];
    return true;
}

// The grey limits, exit statuses and file suffixes are written out by hand, so a change to them
// elsewhere must be repeated here.
const char* helpText() {
    return R"(usage: kvcut PICTURE TRIMAP OUT_PREFIX [options]

Computes a soft matte (alpha) for a picture from a painted trimap and writes
  OUT_PREFIX-alpha.png   the matte, one grey byte a pixel (255 opaque)
  OUT_PREFIX-cutout.png  the picture with the matte as its alpha channel

The trimap is a grey picture of the picture's size:
  KEEP     grey 250 to 255 (white): surely the subject
  CUT      grey 0 to 5 (black): surely background
  COMPUTE  any grey from 6 to 249: the band where the edge runs; alpha is
           computed there
It needs KEEP pixels, CUT pixels and at least 3 COMPUTE pixels. A colour
trimap is read as grey.

Options:
  --quick     fast compute at a reduced resolution (a preview)
  --lower     the lower-quality, faster compute phases
  --recover   recover the subject's true colours at soft edges (hair, fur),
              so the cut-out carries no background colour there;
              scripts/run always adds it
  --progress  show the progress even when stderr is not a terminal (a file
              or a pipe then gets one whole line per step)
  --verbose   on failure also print the engine's trace and the image
              libraries' warnings
  --help      this text

Exit status: 0 written; 1 a picture or trimap that cannot be used;
2 a usage fault; 3 the compute failed; 4 an output could not be written.
Nothing is written unless both files can be; earlier files of the same
names then stay as they were.
The engine's workers sleep between parallel loops (OMP_WAIT_POLICY=passive)
unless OMP_WAIT_POLICY is set.
)";
}

}  // namespace kvcut
