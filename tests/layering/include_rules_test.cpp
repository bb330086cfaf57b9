// The layering rules, case by case: what each folder may and may not include.
#include "include_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace vexa::layering {
namespace {

struct RuleCase {
  const char* file;
  const char* header;
  bool angled;
  bool allowed;
};

TEST(IncludeRules, EachFolderIncludesOnlyTheLayersBelowIt) {
  const RuleCase cases[] = {
      // SDL only in the window host.
      {"host/window/window_host.cpp", "SDL.h", true, true},
      {"host/window/sdl.h", "SDL2/SDL.h", true, true},
      {"host/headless/headless_host.cpp", "SDL.h", true, false},
      {"machine/render.cpp", "SDL2/SDL.h", true, false},
      {"tests/host/runner_test.cpp", "SDL.h", true, false},
      {"kit/window.cpp", "host/window/SDL_glue.h", false, false},
      // The host is above the machine, the kit and the programs.
      {"machine/host_link.cpp", "machine/host_link.h", false, true},
      {"machine/pause.cpp", "host/host.h", false, false},
      {"kit/window.cpp", "host/settings.h", false, false},
      {"finder/search.cpp", "host/snapshot.h", false, false},
      {"demo/credits.cpp", "host/run_program.h", false, false},
      // The programs are above the machine, the kit and the hosts, and apart.
      {"kit/window.cpp", "finder/finder_state.h", false, false},
      {"machine/drawing.cpp", "demo/demo.h", false, false},
      {"host/main.cpp", "finder/steps.h", false, false},
      {"finder/title.cpp", "demo/panel_shade.h", false, false},
      {"demo/credits.cpp", "finder/banner.h", false, false},
      // The kit and the programs see the machine through services.h alone.
      {"finder/title.cpp", "machine/services.h", false, true},
      {"finder/title.cpp", "kit/color_register.h", false, true},
      {"finder/title.cpp", "assets/asset_tables.h", false, true},
      {"finder/title.cpp", "finder/steps.h", false, true},
      {"demo/start_up.cpp", "machine/machine.h", false, false},
      {"kit/window.cpp", "machine/emulated_time.h", false, false},
      {"kit/window.cpp", "machine/services.h", false, true},
      // The machine and the assets include only their own headers.
      {"machine/palette.cpp", "kit/color_register.h", false, false},
      {"assets/vexwin_asset_tables.cpp", "machine/services.h", false, false},
      {"assets/vexwin_asset_tables.cpp", "assets/embedded_text.h", false, true},
      // The hosts see the machine; only a host's own files and the host table
      // include its folder, so the shared files of host/ and the other hosts know
      // none of them.
      {"host/host_table.cpp", "host/window/window_host.h", false, true},
      {"host/host_table.cpp", "host/headless/headless_host.h", false, true},
      {"host/window/window_host.cpp", "host/window/sdl.h", false, true},
      {"host/web/web_platform.cpp", "host/web/web_host.h", false, true},
      {"host/settings.cpp", "host/window/window_host.h", false, false},
      {"host/run_program.cpp", "host/web/web_host.h", false, false},
      {"host/run_program.cpp", "host/headless/headless_host.h", false, false},
      {"host/realtime_host.h", "host/window/sdl.h", false, false},
      {"host/headless/headless_host.cpp", "host/window/window_host.h", false, false},
      {"host/window/window_host.cpp", "host/web/web_keys.h", false, false},
      {"host/snapshot.cpp", "machine/render.h", false, true},
      {"host/window/window_host.cpp", "host/key_script.h", false, true},
      {"host/window/window_host.cpp", "host/device.h", false, true},
      {"host/run_program.cpp", "kit/window.h", false, false},
      // Tests, tools and benchmarks may look at any layer.
      {"tests/finder/commands_test.cpp", "finder/steps.h", false, true},
      {"tools/gen/asset_pictures.cpp", "host/png_writer.h", false, true},
      {"bench/machine_bench.cpp", "machine/machine.h", false, true},
      // No OS header below the hosts: the platform reaches the OS for the machine.
      {"machine/input_file.cpp", "dirent.h", true, false},
      {"machine/input_file.cpp", "unistd.h", true, false},
      {"machine/line_rules.cpp", "pthread.h", true, false},
      {"machine/printer.cpp", "spawn.h", true, false},
      {"machine/printer.cpp", "sys/wait.h", true, false},
      {"machine/random.cpp", "chrono", true, false},
      {"machine/pause.cpp", "unistd.h", true, false},
      {"machine/forbidden_calls.h", "cstdio", true, true},
      {"machine/forbidden_calls.h", "unistd.h", true, false},
      {"assets/vexwin_asset_tables.cpp", "fcntl.h", true, false},
      {"machine/pause.cpp", "thread", true, false},
      {"kit/window.cpp", "cstdio", true, false},
      {"finder/search.cpp", "fstream", true, false},
      {"demo/credits.cpp", "sys/time.h", true, false},
      {"finder/search.cpp", "string_view", true, true},
      {"machine/input_file.cpp", "emmintrin.h", true, true},
      {"host/settings.cpp", "cstdlib", true, true},
      {"host/window/window_host.cpp", "thread", true, true},
      {"host/read_ahead.cpp", "pthread.h", true, true},
      {"host/posix_files.cpp", "dirent.h", true, true},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " includes " + c.header);
    EXPECT_EQ(!Violation({c.file, 1, c.header, c.angled}).has_value(), c.allowed);
  }
}

TEST(IncludeRules, IncludeLinesAreFoundAsThePreprocessorReadsThem) {
  const std::string text =
      "// #include \"host/host.h\" in a comment is no include\n"
      "#include \"machine/services.h\"\n"
      "  #  include <SDL.h>  // spaced out\n"
      "#define X 1\n"
      "#include MACRO_HEADER\n"
      "#include_next <cstdlib>\n"
      "#\tinclude\t\"kit/window.h\"";
  const std::vector<Include> includes = IncludesOf("finder/x.cpp", text);
  ASSERT_EQ(includes.size(), 3u);
  EXPECT_EQ(includes[0].header, "machine/services.h");
  EXPECT_EQ(includes[0].line, 2);
  EXPECT_FALSE(includes[0].angled);
  EXPECT_EQ(includes[1].header, "SDL.h");
  EXPECT_EQ(includes[1].line, 3);
  EXPECT_TRUE(includes[1].angled);
  EXPECT_EQ(includes[2].header, "kit/window.h");
  EXPECT_EQ(includes[2].line, 7);
}

}  // namespace
}  // namespace vexa::layering
