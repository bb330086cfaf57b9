// Everything a run leaves behind in this process, put back in one place, so that
// every in-process test starts as a fresh process would: the machine powered on
// (screens, colour registers, keyboard, clock, command line), the inert host, no
// input file open and no file system, printer or time of day installed (with the
// platform's read calls put back), no asset tables, an empty glyph table, and
// both programs' state (TheFinder, TheDemo) as it is before their first step.
// Unlike a fresh process, the emulated time is off (Speed::kMax): a test that
// wants the authentic speed asks for it.
//
// What it leaves alone: the random generator (seeded only by SeedRandom) and the
// process's working directory.
#pragma once

namespace vexa::test {

void ResetRunState();

}  // namespace vexa::test
