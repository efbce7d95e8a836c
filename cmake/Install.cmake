# `make install` and `make package`: the game, its assets (packaged and made at build time) and what a
# desktop needs to list it. The binary finds its assets relative to itself, so any prefix works.
include(GNUInstallDirs)
set(PLUMDROP_APP_ID com.plumdrop.game)
set(PLUMDROP_INSTALL_ASSETS ${CMAKE_INSTALL_DATADIR}/plumdrop/assets)
file(RELATIVE_PATH PLUMDROP_ASSETS_FROM_BIN /${CMAKE_INSTALL_BINDIR} /${PLUMDROP_INSTALL_ASSETS})
target_compile_definitions(plumdrop_game PRIVATE PD_INSTALLED_ASSETS_FROM_BIN="${PLUMDROP_ASSETS_FROM_BIN}")

install(TARGETS plumdrop RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The generated tree goes second: where both hold a file, the game reads the generated one.
install(DIRECTORY ${PLUMDROP_ASSETS_DIR}/ DESTINATION ${PLUMDROP_INSTALL_ASSETS})
install(DIRECTORY ${PLUMDROP_GEN_ASSETS_DIR}/ DESTINATION ${PLUMDROP_INSTALL_ASSETS})
set(pkg ${CMAKE_SOURCE_DIR}/packaging/linux)
install(FILES ${pkg}/${PLUMDROP_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pkg}/${PLUMDROP_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${pkg}/${PLUMDROP_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

# A .deb whose dependencies dpkg-shlibdeps reads off the binary, plus what SDL and libepoxy open at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plumdrop)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Plumdrop developers <plumdrop@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "3D physics merge puzzle: launch emoji blocks, merge equal ones")
set(CPACK_PACKAGE_DESCRIPTION "Drag to aim an emoji block and release to launch it along a board; equal blocks
that touch merge into the next emoji and hop on, so merges chain. Bombs, hearts and twenty starting boards.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, libasound2")
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR}/package)
include(CPack)
