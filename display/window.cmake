# The SDL2 window host: the only part of the display layer that includes SDL.
add_library(vexa_window STATIC host_window.cpp host_window_keys.cpp)
target_link_libraries(vexa_window PUBLIC vexa_display PRIVATE PkgConfig::SDL2)
