# Compiles small files with machine/forbidden_calls.h force-included, as the
# machine, the kit and the programs are compiled, and fails unless each forbidden
# call is a compile error (there is no allowance that lets one through) and plain
# code still compiles.
# usage: cmake -DCOMPILER=<c++> -DHEADER=<forbidden_calls.h> -DWORK=<dir> -P forbidden_calls_test.cmake
cmake_minimum_required(VERSION 3.25)

# name|definitions|includes (blank-separated)|statement|whether it must compile
set(cases
  "plain code||<string> <memory> <vector> <algorithm> <random> <cmath> <atomic>|std::string s = std::to_string(1)|yes"
  "printf||<cstdio>|std::printf(\"x\")|no"
  "fopen||<cstdio>|std::fopen(\"x\", \"r\")|no"
  "std::cout||<iostream>|std::cout << 1|no"
  "ofstream||<fstream>|std::ofstream out(\"x\")|no"
  "getenv||<cstdlib>|std::getenv(\"HOME\")|no"
  "exit||<cstdlib>|std::exit(0)|no"
  "system||<cstdlib>|std::system(\"true\")|no"
  "time||<ctime>|std::time(nullptr)|no"
  "system_clock||<chrono>|std::chrono::system_clock::now()|no"
  "signal||<csignal>|std::signal(SIGPIPE, SIG_IGN)|no"
  "signal mask||<signal.h> <pthread.h>|pthread_sigmask(SIG_BLOCK, nullptr, nullptr)|no"
  "a thread||<pthread.h>|pthread_create(nullptr, nullptr, nullptr, nullptr)|no"
  "std::thread||<thread>|std::thread t|no"
  "fork||<unistd.h>|fork()|no"
  "posix_spawnp||<spawn.h>|posix_spawnp(nullptr, \"lp\", nullptr, nullptr, nullptr, nullptr)|no")

file(MAKE_DIRECTORY "${WORK}")
# All the compilers run at once, as one pipeline (each ignores its input).
set(commands "")
set(names "")
set(expected "")
set(index 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 definitions)
  list(GET fields 2 includes)
  list(GET fields 3 statement)
  list(GET fields 4 mustCompile)
  set(source "")
  separate_arguments(includes)
  foreach(header IN LISTS includes)
    string(APPEND source "#include ${header}\n")
  endforeach()
  string(APPEND source "void Probe() { ${statement}; }\n")
  math(EXPR index "${index} + 1")
  set(file "${WORK}/probe_${index}.cpp")
  file(WRITE "${file}" "${source}")
  set(command "${COMPILER}" -std=c++20 -fsyntax-only -include "${HEADER}")
  if(definitions)
    list(APPEND command -D${definitions})
  endif()
  list(APPEND commands COMMAND ${command} "${file}")
  list(APPEND names "${name}")
  list(APPEND expected "${mustCompile}")
endforeach()
execute_process(${commands} RESULTS_VARIABLE statuses OUTPUT_QUIET ERROR_VARIABLE errors)

set(failures "")
math(EXPR last "${index} - 1")
foreach(i RANGE ${last})
  list(GET names ${i} name)
  list(GET expected ${i} mustCompile)
  list(GET statuses ${i} status)
  if(mustCompile STREQUAL "yes" AND NOT status EQUAL 0)
    string(APPEND failures "  ${name}: must compile, but does not\n")
  elseif(mustCompile STREQUAL "no" AND status EQUAL 0)
    string(APPEND failures "  ${name}: compiles, but must be refused\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "machine/forbidden_calls.h does not hold:\n${failures}\ncompiler messages:\n${errors}")
endif()
message(STATUS "forbidden calls refused, plain code compiles (${index} cases)")
