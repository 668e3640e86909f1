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
if(LODE_WARNINGS_AS_ERRORS)
  target_compile_options(lode_warnings INTERFACE -Werror)
endif()
