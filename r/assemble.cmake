# Lays out the R source package in PACKAGE_DIR with what MANIFEST (r/CMakeLists.txt) sets: the
# binding's BINDING_FILES from BINDING_DIR (r/), the project's PROJECT_FILES from SOURCE_DIR at
# their PACKAGE_PLACES under src/ (so that "miner/run/run.h" is found from src/), the headers
# that CMake made (MADE_FILES) at their MADE_PLACES, the files configured into GENERATED_DIR, and
# the example lists as inst/extdata. A file that would not change keeps its time, so R's make
# rebuilds only what changed; as that make does not know which objects include which header, a
# changed header removes every object. A file that the package
# no longer has (a test or source removed since) is removed, so no build or check takes it.
# The policies of the project's CMake: among them, the folder links that configure made are not
# followed when the package's files are listed (their objects lie in the linked folders).
cmake_minimum_required(VERSION 3.25)
include("${MANIFEST}")
set(header_changed FALSE)
function(place from to)
  if(EXISTS "${to}" AND to MATCHES "\\.h$")
    file(SHA256 "${from}" new)
    file(SHA256 "${to}" old)
    if(NOT new STREQUAL old)
      set(header_changed TRUE PARENT_SCOPE)
    endif()
  endif()
  # A copy that would not change the file leaves it, and its time, as it is.
  configure_file("${from}" "${to}" COPYONLY)
  set_property(GLOBAL APPEND PROPERTY placed "${to}")
endfunction()

foreach(file IN LISTS BINDING_FILES)
  place("${BINDING_DIR}/${file}" "${PACKAGE_DIR}/${file}")
endforeach()
foreach(file place IN ZIP_LISTS PROJECT_FILES PACKAGE_PLACES)
  place("${SOURCE_DIR}/${file}" "${PACKAGE_DIR}/${place}")
endforeach()
foreach(file place IN ZIP_LISTS MADE_FILES MADE_PLACES)
  place("${file}" "${PACKAGE_DIR}/${place}")
endforeach()
place("${GENERATED_DIR}/DESCRIPTION" "${PACKAGE_DIR}/DESCRIPTION")
place("${GENERATED_DIR}/src/Makevars.in" "${PACKAGE_DIR}/src/Makevars.in")
place("${SOURCE_DIR}/examples/classes.csv" "${PACKAGE_DIR}/inst/extdata/classes.csv")
place("${SOURCE_DIR}/examples/entities.csv" "${PACKAGE_DIR}/inst/extdata/entities.csv")
# R runs these two as programs.
file(CHMOD "${PACKAGE_DIR}/configure" "${PACKAGE_DIR}/cleanup" PERMISSIONS OWNER_READ OWNER_WRITE
     OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# What else lies in the package is what R's build and configure made, or left over.
get_property(placed GLOBAL PROPERTY placed)
file(GLOB_RECURSE present LIST_DIRECTORIES false "${PACKAGE_DIR}/*")
foreach(file IN LISTS present)
  if(NOT file IN_LIST placed AND NOT IS_SYMLINK "${file}" AND NOT file MATCHES "\\.(o|so)$"
     AND NOT file STREQUAL "${PACKAGE_DIR}/src/Makevars")
    file(REMOVE "${file}")
  endif()
endforeach()
if(header_changed)
  file(GLOB_RECURSE objects "${PACKAGE_DIR}/src/*.o")
  if(objects)
    file(REMOVE ${objects})
  endif()
endif()
file(TOUCH "${STAMP}")
