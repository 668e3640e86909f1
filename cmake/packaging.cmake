# Installed files besides the programs, and the Debian package built by cpack.
install(FILES man/lodeminer.1 man/lodeforge.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES examples/classes.csv examples/entities.csv
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lodeminer)
set(CPACK_PACKAGE_VENDOR "lodeminer developers")
set(CPACK_PACKAGE_CONTACT "lodeminer developers <lodeminer@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "class-centred association rule miner and test dataset generator")
set(CPACK_PACKAGE_DESCRIPTION
    "lodeminer mines market-basket data for rules that tie items to classes; lodeforge writes random test datasets for it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The run-time libraries the programs link: GCC's C++ runtime, zlib, libzstd, liblzma, libbz2 and
# libcsv; ISA-L when the build has it. They run on threads of their own, with no TBB or OpenMP.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1, zlib1g (>= 1:1.2.13), libzstd1 (>= 1.5.4), liblzma5 (>= 5.4.1), libbz2-1.0 (>= 1.0.8), libcsv3 (>= 3.0.3)")
if(ISAL_FOUND)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libisal2 (>= 2.30)")
endif()

# One package per component: lodeminer (both programs) and, when MPI was found, lodeminer-mpi,
# which alone depends on the Open MPI runtime; python3-lodeminer when the module was built.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL main)
set(CPACK_DEBIAN_MAIN_PACKAGE_NAME lodeminer)
if(TARGET lodeminer-mpi)
  list(APPEND CPACK_COMPONENTS_ALL mpi)
  set(CPACK_DEBIAN_MPI_PACKAGE_NAME lodeminer-mpi)
  set(CPACK_COMPONENT_MPI_DESCRIPTION
      "lodeminer on a cluster: the same rules, mined by the ranks of an Open MPI job from one dataset on a shared file system.")
  set(CPACK_DEBIAN_MPI_PACKAGE_DEPENDS
      "${CPACK_DEBIAN_PACKAGE_DEPENDS}, libopenmpi3 (>= 4.1), openmpi-bin (>= 4.1)")
endif()
# The Python module, when it was built: python3-lodeminer, for the system's Python 3.
if(TARGET _lodeminer)
  list(APPEND CPACK_COMPONENTS_ALL python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-lodeminer)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_COMPONENT_PYTHON_DESCRIPTION
      "lodeminer from Python: the same rules mined from files, bytes, iterables of transactions or pandas DataFrames of order lines, with lodeforge's datasets.")
  # An extension is built for one minor version of Python.
  math(EXPR Python3_VERSION_MINOR_NEXT "${Python3_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "${CPACK_DEBIAN_PACKAGE_DEPENDS}, python3 (>= ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}), python3 (<< ${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR_NEXT})")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS "python3-pandas")
endif()
# The R package, when it was built: r-other-lodeminer (Debian's name for an R package that is not
# on CRAN), for the R it was built with.
if(TARGET lodeminer_r)
  list(APPEND CPACK_COMPONENTS_ALL r)
  set(CPACK_DEBIAN_R_PACKAGE_NAME r-other-lodeminer)
  set(CPACK_DEBIAN_R_PACKAGE_SECTION gnu-r)
  set(CPACK_COMPONENT_R_DESCRIPTION
      "lodeminer from R: the same rules mined from files, data frames of order lines or lists of baskets into data frames, with lodeforge's datasets.")
  set(CPACK_DEBIAN_R_PACKAGE_DEPENDS
      "${CPACK_DEBIAN_PACKAGE_DEPENDS}, r-base-core (>= ${LODE_R_VERSION}), r-api-4.0, r-cran-rcpp")
endif()
include(CPack)
