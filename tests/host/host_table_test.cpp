// The table of hosts is the one list: VEXA_VIDEO's values and its error, the
// refusal of a host this build lacks, --help and the manual pages all follow it.
#include "host/host_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/host_options.h"
#include "host/settings.h"
#include "machine/failure.h"

namespace vexa::test {
namespace {

std::vector<std::string> DesktopHostNames() {
  std::vector<std::string> names;
  for (const HostRow& row : HostTable()) {
    if (row.platform == HostPlatform::kDesktop) names.emplace_back(row.name);
  }
  return names;
}

// The refusal `read` throws, or "" for none.
template <typename Read>
std::string RefusalOf(Read read) {
  try {
    read();
  } catch (const Refusal& refusal) {
    return refusal.what();
  }
  return "";
}

TEST(HostTableTest, VexaVideoNamesARowAndIsRefusedWithTheRowsOtherwise) {
  ASSERT_EQ(ThisPlatform(), HostPlatform::kDesktop);
  const auto settingsWith = [](std::optional<std::string> video) {
    return ReadHostSettings([video](const char* name) -> std::optional<std::string> {
      if (std::string(name) == "VEXA_VIDEO") return video;
      return std::nullopt;
    });
  };
  // Unset or empty: the platform's first host.
  EXPECT_EQ(settingsWith(std::nullopt).video, DesktopHostNames().front());
  EXPECT_EQ(settingsWith("").video, DesktopHostNames().front());
  for (const std::string& name : DesktopHostNames()) EXPECT_EQ(settingsWith(name).video, name);
  // The error names the platform's hosts, in the table's order.
  std::string listed;
  const std::vector<std::string> names = DesktopHostNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    listed += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + ("\"" + names[i] + "\"");
  }
  EXPECT_EQ(RefusalOf([&] { settingsWith("tty"); }),
            "VEXA_VIDEO must be " + listed + ", not \"tty\"");
}

TEST(HostTableTest, AHostNotBuiltInIsRefusedNamingTheHostsThatAre) {
  // The browser's host is never in a desktop build.
  const std::string refusal = RefusalOf([] { MakeHost("web", "probe", HostSettings{}); });
  EXPECT_EQ(refusal.rfind("this build has no web host; set VEXA_VIDEO=", 0), 0u) << refusal;
  for (const HostRow& row : HostTable()) {
    const std::string setting = "VEXA_VIDEO=" + std::string(row.name);
    const bool built = row.platform == HostPlatform::kDesktop && row.make != nullptr;
    EXPECT_EQ(refusal.find(setting) != std::string::npos, built) << setting;
  }
}

TEST(HostTableTest, HelpListsEachHostOfThePlatformWithItsLine) {
  const Program program{"probe", nullptr, "probe, a program\n"};
  const std::string help = HelpText(program);
  bool first = true;
  for (const HostRow* row : PlatformHosts()) {
    const std::size_t at = help.find("  VEXA_VIDEO=" + std::string(row->name) + " ");
    ASSERT_NE(at, std::string::npos) << row->name;
    const std::string line = help.substr(at, help.find('\n', at) - at);
    EXPECT_NE(line.find(row->help), std::string::npos) << line;
    EXPECT_EQ(line.find("(default)") != std::string::npos, first) << line;
    first = false;
  }
}

// The hosts a manual page lists for VEXA_VIDEO: its ".BR VEXA_VIDEO =" line,
// e.g. ".BR VEXA_VIDEO =\fBwindow\fR|\fBheadless".
std::vector<std::string> ManualPageHosts(const std::filesystem::path& page) {
  std::ifstream in(page);
  const std::string prefix = ".BR VEXA_VIDEO =";
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(prefix)) continue;
    std::vector<std::string> names;
    std::string rest = line.substr(prefix.size());
    for (std::size_t bold; (bold = rest.find("\\fB")) != std::string::npos;) {
      rest = rest.substr(bold + 3);
      names.push_back(rest.substr(0, rest.find('\\')));
    }
    return names;
  }
  return {};
}

// Every setting the settings read is in --help and in the finder's manual page
// (the demo's leaves out what it has no use for).
TEST(HostTableTest, HelpAndTheManualPageListEverySetting) {
  std::vector<std::string> read;
  ReadHostSettings([&read](const char* name) -> std::optional<std::string> {
    read.emplace_back(name);
    return std::nullopt;
  });
  ASSERT_FALSE(read.empty());
  const std::string help = HelpText(Program{"probe", nullptr, "probe, a program\n"});
  std::ifstream in(std::filesystem::path(VEXA_SOURCE_DIR) / "docs/man/vexwin.6");
  const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (const std::string& name : read) {
    EXPECT_NE(help.find("\n  " + name + "="), std::string::npos) << name;
    EXPECT_NE(page.find("\n.BR " + name + " ="), std::string::npos) << name;
  }
}

TEST(HostTableTest, TheManualPagesListTheDesktopsHosts) {
  for (const char* page : {"docs/man/vexwin.6", "docs/man/vexdemo.6"}) {
    EXPECT_EQ(ManualPageHosts(std::filesystem::path(VEXA_SOURCE_DIR) / page), DesktopHostNames())
        << page;
  }
}

}  // namespace
}  // namespace vexa::test
