// Reading pixels out of an image block.
#pragma once

#include "machine/services.h"

namespace vexa {

int ImageWidth(const ImageBlock& block);
int ImageHeight(const ImageBlock& block);
// The attribute 0..15 of pixel (x, y) of the block.
int ImagePixel(const ImageBlock& block, int x, int y);

}  // namespace vexa
