# Writes the README's sentence on the site's sizes, measured from the build:
#   cmake -DSITE=<site folder> -DOUT=<file> -P site_sizes.cmake
# Each program comes with its .wasm and .js and the page (index.html, page.js,
# page.css); "compressed" is each of those files gzipped on its own, as a server
# that compresses sends them. KB are 1000 bytes, rounded.
function(vexa_gzipped_size file out)
  set(packed ${OUT}.gz)
  file(ARCHIVE_CREATE OUTPUT ${packed} PATHS ${file} FORMAT raw COMPRESSION GZip
       COMPRESSION_LEVEL 9)
  file(SIZE ${packed} size)
  file(REMOVE ${packed})
  set(${out} ${size} PARENT_SCOPE)
endfunction()

function(vexa_program_sizes program raw_out gzipped_out)
  set(raw 0)
  set(gzipped 0)
  foreach(name ${program}.wasm ${program}.js index.html page.js page.css)
    file(SIZE ${SITE}/${name} size)
    vexa_gzipped_size(${SITE}/${name} packed)
    math(EXPR raw "${raw} + ${size}")
    math(EXPR gzipped "${gzipped} + ${packed}")
  endforeach()
  math(EXPR raw "(${raw} + 500) / 1000")
  math(EXPR gzipped "(${gzipped} + 500) / 1000")
  set(${raw_out} ${raw} PARENT_SCOPE)
  set(${gzipped_out} ${gzipped} PARENT_SCOPE)
endfunction()

vexa_program_sizes(vexwin finder finder_gzipped)
vexa_program_sizes(vexdemo demo demo_gzipped)
file(WRITE ${OUT} "The finder comes to about ${finder} KB (its `.wasm`, `.js` and the page; "
     "${finder_gzipped} KB compressed), the demo to about ${demo} KB (${demo_gzipped} KB "
     "compressed).\n")
