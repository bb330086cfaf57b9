set(VEXA_CONSOLE_FONT /usr/share/consolefonts/default8x16.psf.gz)
if(NOT EXISTS ${VEXA_CONSOLE_FONT})
  message(FATAL_ERROR "The 8x16 console font is missing: install Debian's console-data package")
endif()
set(font_psf ${CMAKE_CURRENT_BINARY_DIR}/default8x16.psf)
add_custom_command(
  OUTPUT ${font_psf}
  COMMAND sh -c "gzip -dc '${VEXA_CONSOLE_FONT}' > '${font_psf}'"
  DEPENDS ${VEXA_CONSOLE_FONT}
  VERBATIM)
vexa_embed_file(${CMAKE_CURRENT_BINARY_DIR}/console_font_data.cpp ${font_psf} kConsoleFontFile)

add_library(vexa_display STATIC
  machine.cpp
  rounding.cpp
  failure.cpp
  emulated_time.cpp
  screen_mode.cpp
  palette.cpp
  text_output.cpp
  drawing.cpp
  image_transfer.cpp
  cp437.cpp
  console_font.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/console_font_data.cpp
  render.cpp
  command_line.cpp
  random.cpp
  input_file.cpp
  printer.cpp
  keyboard.cpp
  key_traps.cpp
  pause.cpp
  line_input.cpp
  host.cpp
  end_program.cpp)
target_include_directories(vexa_display PUBLIC ${PROJECT_SOURCE_DIR})
