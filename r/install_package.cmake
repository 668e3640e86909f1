# Runs R CMD INSTALL on the assembled package PACKAGE_DIR into LIBRARY_DIR, its make running JOBS
# jobs, with R's output kept in LOG and shown only when the install fails.
cmake_minimum_required(VERSION 3.25)
file(MAKE_DIRECTORY "${LIBRARY_DIR}")
# The lock of an install that was stopped (Ctrl-C on the build) would refuse every later one; the
# library is the build's own, so no other install holds it.
file(REMOVE_RECURSE "${LIBRARY_DIR}/00LOCK-lodeminer")
set(ENV{MAKEFLAGS} "-j${JOBS}")
execute_process(
  COMMAND "${R_COMMAND}" CMD INSTALL --no-multiarch "--library=${LIBRARY_DIR}" "${PACKAGE_DIR}"
  OUTPUT_FILE "${LOG}" ERROR_FILE "${LOG}" RESULT_VARIABLE failed)
if(failed)
  file(READ "${LOG}" output)
  message(FATAL_ERROR "R CMD INSTALL of the lodeminer package failed:\n${output}")
endif()
