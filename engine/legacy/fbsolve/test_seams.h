// The legacy colour solve's switch that exists only so that tests can reach
// its failure path; nothing in the engine sets it.
#pragma once

// The given sparse product of the next legacy colour solves (1 the system
// matrix, 2 the normal matrix) fails; 0 clears it.
void injectFbProductFailureForTesting(int product);
