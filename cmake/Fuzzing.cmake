# A fuzzing build (VARLO_BUILD_FUZZ): clang with libFuzzer, and every source of the
# project instrumented for coverage and checked with AddressSanitizer and
# UndefinedBehaviorSanitizer, so the libraries the fuzz targets link are the program's own.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "VARLO_BUILD_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
set(VARLO_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_compile_options(${VARLO_SANITIZERS} -fsanitize=fuzzer-no-link)
# Out-of-bounds access within a vector's spare capacity is reported too.
add_compile_definitions(_GLIBCXX_SANITIZE_VECTOR=1)
add_link_options(${VARLO_SANITIZERS})
