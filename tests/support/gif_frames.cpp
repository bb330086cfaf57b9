// gif_frames FILE.gif [FOLDER]: what a recording holds, for the shell tests.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "host/png_writer.h"
#include "tests/support/gif_reader.h"

// Exits with 2 for a wrong command line, 1 when reading or writing throws, else 0.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: gif_frames FILE.gif [FOLDER]\n");
    return 2;
  }
  try {
    const vexa::test::GifMovie movie = vexa::test::ReadGif(argv[1]);
    // The summary is printed before any picture is written, with or without a folder.
    std::printf("frames %zu delay %lld size %dx%d\n", movie.frames.size(),
                static_cast<long long>(movie.TotalDelay()), movie.width, movie.height);
    if (argc == 3) {
      std::filesystem::create_directories(argv[2]);
      for (std::size_t i = 0; i < movie.frames.size(); ++i) {
        char name[32];
        // Numbers start at 1 and are padded to four digits, so frame 0 becomes 0001.png and names
        // sort in frame order up to 9999.
        std::snprintf(name, sizeof name, "%04zu.png", i + 1);
        vexa::WritePng(std::filesystem::path(argv[2]) / name,
                       {movie.width, movie.height, movie.frames[i].shown});
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "gif_frames: %s\n", error.what());
    return 1;
  }
  return 0;
}
