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
# The run-time libraries the programs link: TBB, GCC's OpenMP and C++ runtimes, zlib and libzstd.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1, libgomp1 (>= 12), libtbb12 (>= 2021.5), zlib1g (>= 1:1.2.13), libzstd1 (>= 1.5.4)")
include(CPack)
