# Installation, two layouts from one build:
# - the door directory (component door_directory, what a plain `cmake --install build --prefix
#   DIR` gives): SKAMP, setup, SKAMP.SCO and SKAMP.TXT side by side, ready to run where they lie;
# - the Debian package (component debian, left out of a plain install, packed by CPack as
#   skamp-door): programs in /usr/games (the set-up program as skamp-setup, since a bare "setup"
#   there collides with other packages), the shipped files in /usr/share/skamp-door as a
#   template door directory for the sysop to copy, a man page for each program in section 6,
#   and the copyright and changelog Debian asks for.
# Components rather than a layout option, so one build tree serves scripts/play and cpack.

set(SKAMP_PROGRAMS)
foreach(program SKAMP setup)
  if(TARGET ${program})
    list(APPEND SKAMP_PROGRAMS ${program})
  endif()
endforeach()

install(TARGETS ${SKAMP_PROGRAMS} RUNTIME DESTINATION . COMPONENT door_directory)

# The score table is live data and the sysop edits the instructions, so installing over a door
# directory adds a shipped file only where the directory lacks it. The door looks names up
# without regard to case, so a skamp.sco there counts as SKAMP.SCO.
file(GLOB SKAMP_DIST_FILES RELATIVE ${PROJECT_SOURCE_DIR}/dist ${PROJECT_SOURCE_DIR}/dist/*)
string(CONFIGURE [=[
# --prefix may be relative (scripts/play gives "play"); file(INSTALL) takes it from the working
# directory, and so must the look for what is there.
get_filename_component(door "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
file(GLOB present RELATIVE "${door}" "${door}/*")
string(TOUPPER "${present}" present)
foreach(name @SKAMP_DIST_FILES@)
  string(TOUPPER "${name}" upper)
  list(FIND present "${upper}" found)
  if(found LESS 0)
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}" TYPE FILE FILES "@PROJECT_SOURCE_DIR@/dist/${name}")
  else()
    message(STATUS "Keeping: ${door}/${name}")
  endif()
endforeach()
]=] SKAMP_INSTALL_DIST_IF_ABSENT @ONLY)
install(CODE "${SKAMP_INSTALL_DIST_IF_ABSENT}" COMPONENT door_directory)

# Man pages and the changelog go in gzipped, as Debian keeps them; -n leaves out the time stamp
# so the package is the same from one build to the next.
find_program(SKAMP_GZIP gzip REQUIRED)
# Copies source to packed without its .gz, then gzips it there.
function(skamp_pack source packed)
  string(REGEX REPLACE "[.]gz$" "" copy ${packed})
  add_custom_command(
    OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${SKAMP_GZIP} -9nf ${copy}
    DEPENDS ${source}
    COMMENT "Packing ${packed}"
    VERBATIM)
endfunction()
set(SKAMP_MAN_PAGES)
foreach(page SKAMP.6 skamp-setup.6)
  skamp_pack(${PROJECT_SOURCE_DIR}/man/${page} ${PROJECT_BINARY_DIR}/man/${page}.gz)
  list(APPEND SKAMP_MAN_PAGES ${PROJECT_BINARY_DIR}/man/${page}.gz)
endforeach()
set(SKAMP_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz)
skamp_pack(${PROJECT_SOURCE_DIR}/packaging/changelog ${SKAMP_CHANGELOG})
add_custom_target(package_docs ALL DEPENDS ${SKAMP_MAN_PAGES} ${SKAMP_CHANGELOG})

if(TARGET SKAMP)
  install(TARGETS SKAMP RUNTIME DESTINATION games COMPONENT debian EXCLUDE_FROM_ALL)
endif()
if(TARGET setup)
  install(PROGRAMS $<TARGET_FILE:setup> DESTINATION games RENAME skamp-setup
          COMPONENT debian EXCLUDE_FROM_ALL)
  # install(TARGETS) strips what it installs when asked (cpack, --strip); the renamed copy is
  # stripped here the same way.
  string(CONFIGURE [=[
if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND "@CMAKE_STRIP@" "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/games/skamp-setup"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
]=] SKAMP_STRIP_SKAMP_SETUP @ONLY)
  install(CODE "${SKAMP_STRIP_SKAMP_SETUP}" COMPONENT debian EXCLUDE_FROM_ALL)
endif()
install(DIRECTORY dist/ DESTINATION share/skamp-door COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES ${SKAMP_MAN_PAGES} DESTINATION share/man/man6 COMPONENT debian EXCLUDE_FROM_ALL)
install(FILES README.md packaging/copyright ${SKAMP_CHANGELOG}
        DESTINATION share/doc/skamp-door COMPONENT debian EXCLUDE_FROM_ALL)

set(SKAMP_PACKAGE_MAINTAINER
    "ScamperQuarryChaser developers <skamp-door@users.noreply.example.org>"
    CACHE STRING "Maintainer field of the Debian package")
# Build trees configured before carry an earlier default that lintian rejects (a localhost mail).
if(SKAMP_PACKAGE_MAINTAINER STREQUAL "ScamperQuarryChaser maintainers <skamp-door@localhost>")
  set_property(CACHE SKAMP_PACKAGE_MAINTAINER PROPERTY VALUE
               "ScamperQuarryChaser developers <skamp-door@users.noreply.example.org>")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skamp-door)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chase game door for a bulletin-board system")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Directories the install makes for the package are 0755 whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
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
score table. The set-up program, skamp-setup, writes SKAMP.CFG and the board's
batch file.
A template door directory is installed in /usr/share/skamp-door.")
# ncursesw is loaded at run time, when there is a sysop terminal to paint, so dpkg-shlibdeps
# cannot see it: it is named here. GCC's C++ runtime is linked into the programs.
find_program(SKAMP_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(SKAMP_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libncursesw6 (>= 6)")
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libncursesw6 (>= 6)")
endif()
include(CPack)
