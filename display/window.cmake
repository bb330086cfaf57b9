add_library(vexa_window STATIC host_window.cpp)
target_link_libraries(vexa_window PUBLIC vexa_display PRIVATE PkgConfig::SDL2)
