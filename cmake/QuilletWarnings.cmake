# Our own targets build with warnings as errors; third-party headers are included as system headers.
function(quillet_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
