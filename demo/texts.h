// Every text the demo shows. Pages are printed over the page before them without
// clearing, so each line must cover whatever the line under it showed: the
// checks below hold the texts to that, and to the lengths their rows are laid
// out for.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace vexa::demo {

// Glyph lettering: capitals and spaces only.
inline constexpr std::string_view kLetteringLine1 = "VEXA SOFTWARE PRESENTS";
inline constexpr std::string_view kLetteringLine2 = "VEXAWIN PROGRAMMING API";

inline constexpr std::string_view kMainWindowTitle = "Vexa Vexawin 1.0beta Demo";

// The information window's pages, rows 9, 10 and 11 from column 15.
using InformationPage = std::array<std::string_view, 3>;
inline constexpr std::array<InformationPage, 3> kInformationPages = {{
    {" This is an example of the new Vexawin interface.",
     " It is used by VexaDial Plus and will be in all",
     "               future Vexa apps.                "},
    {" This program is using Vexawin v1.0 Beta.  Mouse ",
     "   support is not yet implemented, but will be   ",
     "                      soon.                     "},
    {" Coming soon: VexaPaint, VexaTerm, VexaFax Plus, ",
     " VexaChart, VexaMail, VexaBase and VexaPlanner.  ",
     "                  And More!!!                   "},
}};

inline constexpr std::string_view kOverlapLabel = "Window Overlap";
inline constexpr std::string_view kMoveLabel = "Window Move";
inline constexpr std::string_view kPopupLabel = "Popup Menu Example";

// The window styles scene's two pairs, rows 13 and 14 from column 25.
using TextPair = std::array<std::string_view, 2>;
inline constexpr std::array<TextPair, 2> kStylesPairs = {{
    {"Different window styles and", "      Color Schemes        "},
    {"  VGA Color Manipulation   ", "                           "},
}};

// The credit pages, rows 13 and 14 from column 25.
inline constexpr std::array<TextPair, 3> kCreditPages = {{
    {"    VexaWin 1.0Beta Demo   ", "   from Vexa Software Inc.  "},
    {"    Thanks For Watching!   ", "                            "},
    {"   Vexa Switchboard BBS:   ", "   555-0142 and 555-0187   "},
}};

// Whether `line`, printed over `under` from the same cell, leaves none of the
// characters `under` showed: it reaches at least to its last non-blank one.
constexpr bool Covers(std::string_view line, std::string_view under) {
  const std::size_t lastShown = under.find_last_not_of(' ');
  return lastShown == std::string_view::npos || line.size() > lastShown;
}

// Whether every row of every page covers the same row of the page before it.
template <std::size_t Pages, std::size_t Rows>
constexpr bool EachPageCoversThePrevious(
    const std::array<std::array<std::string_view, Rows>, Pages>& pages) {
  for (std::size_t page = 1; page < Pages; ++page) {
    for (std::size_t row = 0; row < Rows; ++row) {
      if (!Covers(pages[page][row], pages[page - 1][row])) return false;
    }
  }
  return true;
}

static_assert(EachPageCoversThePrevious(kInformationPages));
static_assert(EachPageCoversThePrevious(kStylesPairs));
static_assert(EachPageCoversThePrevious(kCreditPages));

// The rows whose texts were written for this demo, at the lengths their places take.
static_assert(kInformationPages[0][1].size() == 47);
static_assert(kInformationPages[2][0].size() == 49 && kInformationPages[2][1].size() == 49);
static_assert(kCreditPages[0][1].size() == 28);
static_assert(kCreditPages[2][0].size() == 27 && kCreditPages[2][1].size() == 27);

}  // namespace vexa::demo
