// Where screenshots and recordings go when VEXA_CAPTURE is unset.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "host/settings.h"

namespace vexa::test {
namespace {

// Runs DefaultCaptureFolder over a table of cases, with two lambdas that answer from the case in
// place of the real environment and disk. Each case checks the folder returned and, where the
// environment names no pictures folder, which file was asked for.
TEST(CaptureFolderTest, IsCaptureInTheUsersPicturesFolder) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    std::optional<std::string> userDirs;  // the user-dirs.dirs found, if any
    const char* folder;
  };
  // The first case fills both sources with different folders, so it also proves that the
  // environment wins over the file.
  const Case cases[] = {
      {"the environment says", {{"HOME", "/home/ann"}, {"XDG_PICTURES_DIR", "/data/pics"}},
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/data/pics/capture"},
      {"user-dirs.dirs says", {{"HOME", "/home/ann"}},
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       "/home/ann/Bilder/capture"},
      {"an absolute path there", {{"HOME", "/home/ann"}}, "XDG_PICTURES_DIR=\"/srv/p\"\n",
       "/srv/p/capture"},
      {"nothing says", {{"HOME", "/home/ann"}}, std::nullopt, "/home/ann/Pictures/capture"},
      {"user-dirs.dirs without the line", {{"HOME", "/home/ann"}}, "XDG_MUSIC_DIR=\"$HOME/M\"\n",
       "/home/ann/Pictures/capture"},
      {"an empty setting counts as unset", {{"HOME", "/home/ann"}, {"XDG_PICTURES_DIR", ""}},
       std::nullopt, "/home/ann/Pictures/capture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string readFrom;
    const auto folder = DefaultCaptureFolder(
        [&c](const char* name) -> std::optional<std::string> {
          const auto found = c.environment.find(name);
          // A missing name gives nullopt but an empty setting gives an empty string, so the last
          // case tests the two being treated alike.
          if (found == c.environment.end()) return std::nullopt;
          return found->second;
        },
        [&](const std::filesystem::path& file) {
          readFrom = file.string();
          return c.userDirs;
        });
    EXPECT_EQ(folder.string(), c.folder);
    // The contains test must come first, since at throws on a missing key.
    if (!c.environment.contains("XDG_PICTURES_DIR") ||
        c.environment.at("XDG_PICTURES_DIR").empty()) {
      EXPECT_EQ(readFrom, "/home/ann/.config/user-dirs.dirs");
    }
  }
}

}  // namespace
}  // namespace vexa::test
