// Force-included (-include) into every file of machine/, kit/, finder/ and demo/ by
// their targets, before anything else: it makes the calls by which code reaches the
// process and the OS on its own compile errors there. Output goes through the text
// services, settings come from the host, a run ends by EndProgram or Refuse, and
// time is the machine clock; only the host (host/) talks to the world.
//
// The identifiers below are poisoned: any later use is an error, and so is
// including a header that declares one (<iostream>, <fstream>, <chrono>, <thread>,
// <spawn.h>, ...). The headers that the standard library pulls in on its own are
// included first, so that their declarations pass: <cstdio>, <cstdlib> and <ctime>
// (and their C forms), and <memory>, which brings <ostream>, the locale's
// categories (one is named time) and, with libstdc++, <unistd.h>.
//
// A file that must reach the OS is given one allowance by a compile definition set
// on that file alone in its folder's CMakeLists.txt, with the reason beside it:
//   VEXA_MAY_READ_THE_CLOCK   the time of day (machine/random.cpp: SeedRandom)
//   VEXA_MAY_RUN_PROGRAMS     processes and signals (machine/printer_targets.cpp:
//                             the program a print job is piped into)
//   VEXA_MAY_START_THREADS    threads of its own, which must take no signals: the
//                             signal mask, and so <signal.h>, which declares kill,
//                             raise, signal and sigaction (machine/input_file.cpp:
//                             the read-ahead's readers, started with every signal
//                             blocked; it still starts no process and sends none)
// The input file and the printer's targets also use POSIX files (open, read,
// write): words too common to poison. The layering test (tests/layering) lets only
// those two files include the OS headers that declare them.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iosfwd>
#include <memory>

// Standard streams and files: text reaches the screen through the text services,
// the printer through PrinterLine, the data file through OpenInputFile.
#pragma GCC poison printf vprintf fprintf vfprintf puts fputs putchar putc fputc fwrite perror
#pragma GCC poison scanf fscanf gets fgets fread getchar fopen freopen fdopen tmpfile popen pclose
#pragma GCC poison cout cerr clog cin wcout wcerr wclog wcin
#pragma GCC poison ifstream ofstream fstream basic_ifstream basic_ofstream basic_fstream filebuf

// The environment: settings are the host's (host/settings.h).
#pragma GCC poison getenv secure_getenv setenv unsetenv putenv

// Ending the process: a run ends by EndProgram or Refuse, which unwind to the runner.
#pragma GCC poison exit _exit _Exit quick_exit atexit at_quick_exit abort

#ifndef VEXA_MAY_RUN_PROGRAMS
#pragma GCC poison system fork vfork execl execlp execle execv execvp execve posix_spawn
#pragma GCC poison posix_spawnp environ
#ifndef VEXA_MAY_START_THREADS
#pragma GCC poison kill raise signal sigaction
#endif
#endif

// The time of day and real time: the machine's time is its clock (machine/clock.h).
// (The machine's member named clock keeps std::clock off this list.)
#ifndef VEXA_MAY_READ_THE_CLOCK
#pragma GCC poison time gettimeofday clock_gettime localtime gmtime ctime asctime mktime
#pragma GCC poison system_clock steady_clock high_resolution_clock sleep usleep nanosleep
#endif
