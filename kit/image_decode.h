// Reading pixels out of an image block: its size and the attribute of one pixel, from
// the planes as GetImage stores them. For tools and tests that look inside pictures;
// drawing a block is the machine's PutImage.
#pragma once

#include "machine/services.h"

namespace vexa {

int ImageWidth(const ImageBlock& block);
int ImageHeight(const ImageBlock& block);
// The attribute 0..15 of pixel (x, y) of the block.
int ImagePixel(const ImageBlock& block, int x, int y);

}  // namespace vexa
