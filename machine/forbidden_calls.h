// Force-included (-include) into every file of machine/, kit/, finder/ and demo/ by
// their targets, before anything else: it makes the calls by which code reaches the
// process and the OS on its own compile errors there. Output goes through the text
// services, settings come from the host, a run ends by EndProgram or Refuse, time
// is the machine clock, and files, printers, processes, threads and the time of
// day are the platform's (machine/platform_link.h, installed from host/); only
// host/ talks to the world, and no file here is allowed to.
//
// The identifiers below are poisoned: any later use is an error, and so is
// including a header that declares one (<iostream>, <fstream>, <chrono>, <thread>,
// <spawn.h>, ...). The headers that the standard library pulls in on its own are
// included first, so that their declarations pass: <cstdio>, <cstdlib> and <ctime>
// (and their C forms), and <memory>, which brings <ostream>, the locale's
// categories (one is named time) and, with libstdc++, <unistd.h> and <pthread.h>.
// The POSIX calls on descriptors (open, read, write, poll) are words too common
// to poison: the layering test (tests/layering) refuses the OS headers that
// declare them everywhere below host/.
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

// Processes, signals and threads: the platform's (host/child_process.h,
// host/read_ahead.h).
#pragma GCC poison system fork vfork execl execlp execle execv execvp execve posix_spawn
#pragma GCC poison posix_spawnp environ kill raise signal sigaction sigprocmask
#pragma GCC poison pthread_create pthread_sigmask

// The time of day and real time: the machine's time is its clock (machine/clock.h),
// and SeedRandom's time of day the platform's (platform_link.h: UseTimeOfDay).
// (The machine's member named clock keeps std::clock off this list.)
#pragma GCC poison time gettimeofday clock_gettime localtime gmtime ctime asctime mktime
#pragma GCC poison system_clock steady_clock high_resolution_clock sleep usleep nanosleep
