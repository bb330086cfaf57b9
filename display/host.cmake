add_library(vexa_host STATIC
  key_script.cpp
  host_headless.cpp
  snapshot.cpp
  png_writer.cpp
  run_program.cpp)
target_link_libraries(vexa_host PUBLIC vexa_display vexa_window PRIVATE ZLIB::ZLIB)
