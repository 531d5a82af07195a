// The stand-in host driven by a script, one command a line ('#' starts a
// comment):
//   new W H DEPTH            a document with one grey layer "Layer 1"
//   open FILE.tif | save FILE.tif
//   background 0|1 | lock-transparency 0|1 | add-mask | select LAYER-NAME
//   load-filter PATH [EVENT-ID [HISTORY-NAME]] (else the plug-in's own) | load-automation PATH
//   offer SUITE V[,V...] | withdraw SUITE
//   wait-answer poll|enter|esc [AFTER-POLLS] | message-answer N | fast-waits
//   run-filter | about | play-event STRING-ID
//   expect-status N | expect-layers N | expect-history N | expect-messages N
//   print
#pragma once
#include <iosfwd>
#include <string>

#include "tools/hostsim/host.h"

namespace hostsim {

// Runs the script on host; false (with the failing line on err) at the first
// command that fails or an expectation that is not met.
bool runScript(Host& host, std::istream& script, std::ostream& out, std::ostream& err);

}  // namespace hostsim
