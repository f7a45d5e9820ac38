# QUILLET_SANITIZE builds everything with AddressSanitizer and UndefinedBehaviorSanitizer: the
# first fault aborts the program (no recovery), and leaks fail it at exit.
# QUILLET_FUZZ (clang only) adds the libFuzzer targets in fuzz/ and the coverage they steer by;
# it implies QUILLET_SANITIZE.
option(QUILLET_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QUILLET_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(QUILLET_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUILLET_FUZZ needs clang (configure with CXX=clang++).")
  endif()
  set(QUILLET_SANITIZE ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# A sanitizer build keeps every assertion on: ours (no NDEBUG, see scripts/build-sanitized) and
# the bounds checks in Qt's headers (QT_FORCE_ASSERTS, which the other builds compile out with
# QT_NO_DEBUG).
if(QUILLET_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_definitions(QT_FORCE_ASSERTS)
  add_link_options(-fsanitize=address,undefined)
endif()
