# Warning flags for every target of the project, linked PRIVATE.
add_library(lode_warnings INTERFACE)
target_compile_options(lode_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # The standard library's unsequenced algorithms ask for vectorisation that loops over strings
  # cannot have; clang reports every such loop.
  target_compile_options(lode_warnings INTERFACE -Wno-pass-failed)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 at -O3 reports overlapping copies in "literal" + std::string that cannot happen (GCC
  # bug 105329, fixed in GCC 13); with -Werror the release build of the tests would stop on them.
  target_compile_options(lode_warnings INTERFACE
    $<$<CONFIG:Release>:-Wno-restrict>)
endif()
if(LODE_WARNINGS_AS_ERRORS)
  target_compile_options(lode_warnings INTERFACE -Werror)
endif()
