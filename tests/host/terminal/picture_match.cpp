// picture_match SHOT EXPECTED TOLERANCE [MOST_SHIFT]
//
// Finds where the picture EXPECTED lies in the screenshot SHOT (within MOST_SHIFT
// pixels of the top-left corner on each axis, 64 if not given) and prints
// "at X Y largest L differing N": the place where the fewest pixels differ by more
// than TOLERANCE in a colour component, the largest difference of one component
// there, and how many pixels differ by more than TOLERANCE. For the tests in real
// terminals, whose borders and cells place the picture.
#include <cstdlib>
#include <iostream>
#include <limits>

#include "tests/host/terminal/image_tools.h"

int main(int argc, char** argv) {
  using namespace vexa;
  if (argc < 4) {
    std::cerr << "usage: picture_match SHOT EXPECTED TOLERANCE [MOST_SHIFT]\n";
    return 2;
  }
  const auto shot = test::ReadPicture(argv[1]);
  const auto expected = test::ReadPicture(argv[2]);
  if (!shot || !expected) {
    std::cerr << "picture_match: cannot read the pictures\n";
    return 2;
  }
  const int tolerance = std::atoi(argv[3]);
  const int mostShift = argc > 4 ? std::atoi(argv[4]) : 64;
  long fewest = std::numeric_limits<long>::max();
  int bestX = 0;
  int bestY = 0;
  int bestLargest = 0;
  for (int top = 0; top <= mostShift && top + expected->height <= shot->height; ++top) {
    for (int left = 0; left <= mostShift && left + expected->width <= shot->width; ++left) {
      long differing = 0;
      int largest = 0;
      for (int y = 0; y < expected->height && differing < fewest; ++y) {
        const std::uint8_t* a =
            &shot->pixels[static_cast<std::size_t>(((top + y) * shot->width + left) * 3)];
        const std::uint8_t* b =
            &expected->pixels[static_cast<std::size_t>(y * expected->width * 3)];
        for (int x = 0; x < expected->width * 3; x += 3) {
          int pixel = 0;
          for (int k = 0; k < 3; ++k) pixel = std::max(pixel, std::abs(a[x + k] - b[x + k]));
          if (pixel > tolerance) ++differing;
          largest = std::max(largest, pixel);
        }
      }
      if (differing < fewest) {
        fewest = differing;
        bestX = left;
        bestY = top;
        bestLargest = largest;
      }
    }
  }
  std::cout << "at " << bestX << " " << bestY << " largest " << bestLargest << " differing "
            << fewest << "\n";
  return 0;
}
