// A refusal shown on the desktop: a program started from a launcher has nobody
// reading its standard error, so its window would just vanish.
#pragma once

#include <cstddef>
#include <string>

namespace vexa {

// When standard error is not a terminal and a display is there, shows `message`
// in a message box titled after the program and waits until it is dismissed; a
// stop signal meanwhile ends the process by that signal. Does nothing where SDL
// or the display cannot be had, where the display was lost, or once a stop signal came.
void ShowRefusalBoxUnlessTerminal(const std::string& programName, const std::string& message);

// `text` in lines of at most `columns` characters for a message box, which
// breaks only where the text does: at blanks, and inside a word longer than a
// line after a slash where it has one (a path), else where the line is full.
// The breaks replace blanks; nothing else is lost or changed.
std::string WrappedForABox(const std::string& text, std::size_t columns);

}  // namespace vexa
