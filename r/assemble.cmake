# Lays out the R source package in PACKAGE_DIR, with what MANIFEST (r/CMakeLists.txt) sets: BINDING_FILES from BINDING_DIR (r/), the
# project's PROJECT_FILES from SOURCE_DIR under src/ (so "miner/run/run.h" is found from src/),
# the files configured into GENERATED_DIR, and the example lists as inst/extdata. Files that did
# not change keep their times, so R's make rebuilds only what changed; as that make does not know
# which objects include which header, a changed header removes every object.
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
endfunction()

foreach(file IN LISTS BINDING_FILES)
  place("${BINDING_DIR}/${file}" "${PACKAGE_DIR}/${file}")
endforeach()
foreach(file IN LISTS PROJECT_FILES)
  place("${SOURCE_DIR}/${file}" "${PACKAGE_DIR}/src/${file}")
endforeach()
place("${GENERATED_DIR}/DESCRIPTION" "${PACKAGE_DIR}/DESCRIPTION")
place("${GENERATED_DIR}/src/Makevars.in" "${PACKAGE_DIR}/src/Makevars.in")
place("${SOURCE_DIR}/examples/classes.csv" "${PACKAGE_DIR}/inst/extdata/classes.csv")
place("${SOURCE_DIR}/examples/entities.csv" "${PACKAGE_DIR}/inst/extdata/entities.csv")
# R runs these two as programs.
file(CHMOD "${PACKAGE_DIR}/configure" "${PACKAGE_DIR}/cleanup" PERMISSIONS OWNER_READ OWNER_WRITE
     OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(header_changed)
  file(GLOB_RECURSE objects "${PACKAGE_DIR}/src/*.o")
  if(objects)
    file(REMOVE ${objects})
  endif()
endif()
file(TOUCH "${STAMP}")
