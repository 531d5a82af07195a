// What the wait dialog shows while the editor has the layer: the caption,
// two lines that tell the user how to get back, and a small picture.
#pragma once
#include "platform/host/host_platform.h"

kvhost::ModalWaitFace WaitDialogFace();
