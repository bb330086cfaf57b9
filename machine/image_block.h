// The picture format every program draws from memory: 16-bit words holding the
// width, the height, then each row as four bit-plane strips of ceil(width / 8)
// bytes, the bytes packed into the words little-endian.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vexa {

struct CapturedLettering;

struct ImageBlock {
  std::vector<std::uint16_t> words;  // empty when the block holds nothing
  // The lettering its pixels show, when GetImage took them from the screen: put
  // back, they say it again (text_layer.h).
  std::shared_ptr<const CapturedLettering> lettering = nullptr;
};

// Words an image block of this size needs: 2 + 2 * height * ceil(width / 8).
constexpr int ImageWordCount(int width, int height) {
  return 2 + 2 * height * ((width + 7) / 8);
}

}  // namespace vexa
