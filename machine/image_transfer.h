// Image blocks for the lettering service (image_transfer.cpp).
#pragma once

#include "machine/image_block.h"

namespace vexa {

// PutImage in replace mode, refusals included, without telling the text layer or
// charging the time: the lettering does both itself, in that order.
void PutImageForLettering(double x, double y, const ImageBlock& block);

}  // namespace vexa
