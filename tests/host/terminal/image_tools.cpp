/*
 * Decodes images by handing them to command line tools: the bytes go into a file, a shell command
 * converts it, and the PPM that convert leaves is read into memory. Sixel and kitty images both
 * end in ReadPicture, sixel after a first step to PNG. The working files have fixed names in one
 * temporary folder and are overwritten by the next call, so two calls must not overlap.
 */
#include "tests/host/terminal/image_tools.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tests/host/terminal/terminal_model.h"
#include "tests/support/scenario.h"

namespace vexa::test {
namespace {

namespace fs = std::filesystem;

// std::system gives a wait status, not an exit code, so a command ended by a signal counts as
// failed too.
bool Run(const std::string& command) {
  const int status = std::system(command.c_str());
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// A binary PPM (P6, maximum 255), as convert writes it.
std::optional<RgbImage> ReadPpm(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int width = 0;
  int height = 0;
  int maximum = 0;
  if (!(in >> magic >> width >> height >> maximum) || magic != "P6" || maximum != 255) {
    return std::nullopt;
  }
  // Extraction stops right behind the 255; left unread, this blank would become the first red byte
  // and shift every component.
  in.get();  // the one blank after the header
  RgbImage image{width, height,
                 std::vector<std::uint8_t>(static_cast<std::size_t>(width) *
                                           static_cast<std::size_t>(height) * 3)};
  in.read(reinterpret_cast<char*>(image.pixels.data()),
          static_cast<std::streamsize>(image.pixels.size()));
  // A file shorter than its header promises sets the fail bit, so a cut-off picture gives none.
  if (!in) return std::nullopt;
  return image;
}

fs::path Folder() {
  static const fs::path folder = MakeTemporaryFolder("terminal-images");
  return folder;
}

}  // namespace

bool ImageToolsPresent() {
  return Run("command -v sixel2png >/dev/null && command -v convert >/dev/null");
}

std::optional<RgbImage> ReadPicture(const fs::path& file) {
  const fs::path ppm = Folder() / "picture.ppm";
  if (!Run("convert " + Quoted(file) + " -depth 8 ppm:" + Quoted(ppm) + " 2>/dev/null")) {
    return std::nullopt;
  }
  return ReadPpm(ppm);
}

std::optional<RgbImage> DecodeSixel(const std::string& image) {
  const fs::path six = Folder() / "image.six";
  const fs::path png = Folder() / "image.png";
  // The unnamed stream is closed at the end of this statement, so the file is complete before
  // sixel2png opens it.
  std::ofstream(six, std::ios::binary) << image;
  if (!Run("sixel2png -i " + Quoted(six) + " -o " + Quoted(png) + " 2>/dev/null")) {
    return std::nullopt;
  }
  return ReadPicture(png);
}

std::optional<RgbImage> DecodeKittyImage(const std::string& base64) {
  const std::string bytes = DecodeBase64(base64);
  const fs::path png = Folder() / "kitty.png";
  std::ofstream(png, std::ios::binary) << bytes;
  return ReadPicture(png);
}

// Pixels (10, 20, 30) and (10, 22, 27) give largest 3 and count as one differing pixel.
PictureDifference Difference(const RgbImage& a, const RgbImage& b) {
  if (a.width != b.width || a.height != b.height) return {-1, -1};
  PictureDifference difference;
  for (std::size_t i = 0; i < a.pixels.size(); i += 3) {
    bool differs = false;
    for (std::size_t k = 0; k < 3; ++k) {
      const int d = std::abs(a.pixels[i + k] - b.pixels[i + k]);
      difference.largest = std::max(difference.largest, d);
      differs = differs || d != 0;
    }
    if (differs) ++difference.pixels;
  }
  return difference;
}

}  // namespace vexa::test
