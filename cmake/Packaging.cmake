# Install layout and the Debian package (cpack -G DEB in the build folder).
# The programs install to bin/ through their own install() rules; the package's
# Depends are worked out from the installed binaries by dpkg-shlibdeps (from
# dpkg-dev), so they follow whatever the programs link.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(REZURO_PACKAGE_CONTACT "rezuro developers" CACHE STRING "Maintainer named in the packages")

set(CPACK_PACKAGE_NAME rezuro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${REZURO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "progressive path tracer of a procedural still life")
set(CPACK_PACKAGE_DESCRIPTION
    "rezuro renders one procedural still life on the GPU by progressive path tracing, fullscreen (rezuro) or into a PNG or EXR file (rezuro-still).")
set(CPACK_STRIP_FILES ON)

if(NOT WIN32)
    set(CPACK_GENERATOR DEB)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# SDL loads the GL and EGL libraries at run time (GLX on an X display, EGL with
# no display), so dpkg-shlibdeps cannot see them: they are named here, beside
# what it finds. Recommended: the software OpenGL driver for machines without a
# GPU driver, and the faces the painters ask for (without them the text falls
# back to any installed face).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, fonts-crosextra-carlito, fonts-dejavu-core")

include(CPack)
