// The demonstration's scenes, run in this fixed order by RunDemo. Each scene
// finds the screen, the colour registers, the text colour and the image blocks
// exactly as the one before it left them.
#pragma once

namespace vexa::demo {

// Allocates the image blocks, loads the font and the panel, fades the panel in.
void RunStartUp();
// Two lines of glyph lettering with cross-fades and beam sweeps, the panel
// fading out, and a red pulse of the whole background.
void PlayTitleLettering();
// The main window, the information pages, two windows changing places, a window
// dragged and dropped, and the pop-up menu.
void ShowWindowScenes();
// A grid of window styles and colour schemes, then colour-register effects.
void ShowWindowStyles();
// Three credit pages faded in and out; ends the program.
[[noreturn]] void ShowCreditsAndExit();

// The whole demonstration, start-up to exit.
[[noreturn]] void RunDemo();

}  // namespace vexa::demo
