# Sanitizer builds. LODE_SANITIZE: address and undefined behaviour, any report aborts.
# LODE_TSAN: ThreadSanitizer (use clang and its OpenMP runtime; GCC's gives false reports).
# LODE_FUZZ: libFuzzer targets with address and undefined behaviour (clang only).
option(LODE_TSAN "Build with ThreadSanitizer" OFF)
option(LODE_FUZZ "Build the libFuzzer targets" OFF)

if(LODE_SANITIZE OR LODE_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(LODE_TSAN)
  # TBB's runtime is not instrumented, so ThreadSanitizer takes its internal hand-offs for races.
  # This build runs the standard parallel algorithms on their serial back end and checks the
  # OpenMP teams, whose runtime tells the sanitizer about its barriers and locks.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -D_GLIBCXX_USE_TBB_PAR_BACKEND=0)
  add_link_options(-fsanitize=thread)
endif()
if(LODE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "LODE_FUZZ needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
