# Installation, two layouts from one build:
# - the door directory (component door_directory, what a plain `cmake --install build --prefix
#   DIR` gives): SKAMP, setup, SKAMP.SCO and SKAMP.TXT side by side, ready to run where they lie;
# - the Debian package (component debian, left out of a plain install, packed by CPack as
#   skamp-door): programs in /usr/games, the shipped files in /usr/share/skamp-door as a template
#   door directory for the sysop to copy, and a man page for each program in section 6.
# Components rather than a layout option, so one build tree serves scripts/play and cpack.

set(SKAMP_PROGRAMS)
foreach(program SKAMP setup)
  if(TARGET ${program})
    list(APPEND SKAMP_PROGRAMS ${program})
  endif()
endforeach()

install(TARGETS ${SKAMP_PROGRAMS} RUNTIME DESTINATION . COMPONENT door_directory)
install(DIRECTORY dist/ DESTINATION . COMPONENT door_directory)

# Man pages go in gzipped, as Debian keeps them; -n leaves out the time stamp so the package
# is the same from one build to the next.
find_program(SKAMP_GZIP gzip REQUIRED)
set(SKAMP_MAN_PAGES)
foreach(page SKAMP.6 setup.6)
  set(packed ${PROJECT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(
    OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page}
    COMMAND ${SKAMP_GZIP} -9nf ${PROJECT_BINARY_DIR}/man/${page}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/${page}
    COMMENT "Packing man page ${page}"
    VERBATIM)
  list(APPEND SKAMP_MAN_PAGES ${packed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${SKAMP_MAN_PAGES})

install(TARGETS ${SKAMP_PROGRAMS} RUNTIME DESTINATION games COMPONENT debian EXCLUDE_FROM_ALL)
install(DIRECTORY dist/ DESTINATION share/skamp-door COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${SKAMP_MAN_PAGES} DESTINATION share/man/man6 COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES README.md DESTINATION share/doc/skamp-door COMPONENT debian EXCLUDE_FROM_ALL)

set(SKAMP_PACKAGE_MAINTAINER "ScamperQuarryChaser maintainers <skamp-door@localhost>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skamp-door)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chase game door for a bulletin-board system")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Only the debian component, packed as one package named after the project, not the component.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SKAMP_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The summary above is the first line; this is the long description beneath it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ScamperQuarryChaser (SKAMP) is a game door: the board hands it a caller on a
serial line or pseudo-terminal through a DOOR.SYS or CALLINFO.BBS drop file.
The caller chases the computer's piece across a ten-by-ten board for a monthly
score table. The set-up program writes SKAMP.CFG and the board's batch file.
A template door directory is installed in /usr/share/skamp-door.")
find_program(SKAMP_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(SKAMP_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6, libncursesw6, libtinfo6")
endif()
include(CPack)
