# vexa_embed_file(<output.cpp> <input> <symbol>)
# Generates a C++ source that defines `const std::span<const std::uint8_t> <symbol>` in
# namespace vexa, holding the bytes of <input>. The file is regenerated when the input changes.
function(vexa_embed_file output input symbol)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -P ${PROJECT_SOURCE_DIR}/cmake/EmbedFileScript.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/cmake/EmbedFileScript.cmake
    COMMENT "Embedding ${input}"
    VERBATIM)
endfunction()
