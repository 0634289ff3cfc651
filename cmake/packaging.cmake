# Packages: a Debian package of the Linux build (cpack -G DEB), a zip of the Windows build
# (cpack -G ZIP).
include(${CMAKE_CURRENT_LIST_DIR}/packager.cmake)
set(CPACK_PACKAGE_NAME velorin)
set(CPACK_PACKAGE_VENDOR "The Velorin authors")
set(CPACK_PACKAGE_CONTACT "${VELORIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "star field screen saver")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME velorin-${PROJECT_VERSION}-win32)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION x11)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELORIN_MAINTAINER}")
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELORIN_HOMEPAGE}")
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver, swayidle")
    # The faces the program looks for first; without them it draws with the one it carries.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation, fonts-dejavu-core")
    # CPack adds the summary line and indents these; "." stands for an empty line.
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Stars, white in front of the screen plane and grey behind it, turn slowly
about three axes while they fly towards the viewer, over a black sky that
may carry faint backdrop dots. A small dialog sets the star count, the
speed, full screen or windowed, a frame-rate counter and the dots.
.
The package holds the program (velorin /s runs the saver, velorin /c
opens its settings), a hack for the XScreenSaver daemon with its settings
description, and velorin-frames, which writes the saver's frames as PNG
pictures.")
endif()
include(CPack)
