# Run-time checks. LODE_ASSERTIONS keeps assert() in an optimised build (CMake's optimised build
# types define NDEBUG): the dev, asan and tsan presets check every REQUIRES: line, the release
# build leaves the checks out. LODE_GLIBCXX_ASSERTIONS adds the standard library's own checks
# (an index past a vector's end, front() of an empty container).
option(LODE_ASSERTIONS "Keep assert() active in optimised builds" OFF)
option(LODE_GLIBCXX_ASSERTIONS "Check the standard library's preconditions" OFF)

if(LODE_ASSERTIONS)
  foreach(config RELWITHDEBINFO RELEASE MINSIZEREL)
    string(REGEX REPLACE "(^| )-DNDEBUG($| )" " " CMAKE_CXX_FLAGS_${config}
                         "${CMAKE_CXX_FLAGS_${config}}")
  endforeach()
endif()
if(LODE_GLIBCXX_ASSERTIONS)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
endif()
