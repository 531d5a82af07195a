// Every user message of the filter: a warning titled "Cannot Proceed", and
// the result word userCanceledErr so that the host adds nothing of its own.
#pragma once

void ShowMessage(const char* text);
