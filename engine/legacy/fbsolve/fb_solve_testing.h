// Tests only: the given sparse product of the next colour solves (1 the
// system matrix, 2 the normal matrix) fails; 0 clears it.
#pragma once

void injectFbProductFailureForTesting(int product);
