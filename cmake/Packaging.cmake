# Install layout and packages. On Linux: the programs to bin/, with manual
# pages made from their own --help by help2man, bash completion for
# rezuro-still, a README for users, the copyright file and the changelog, and
# a Debian package of them (cpack -G DEB in the build folder). On Windows: the
# programs, a short README and the notices of the libraries linked into them,
# side by side in a zip (cpack -G ZIP). The programs' own install() rules
# place them; everything else is placed here, from packaging/.
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(packagingOut ${PROJECT_BINARY_DIR}/packaging)

set(REZURO_PACKAGE_MAINTAINER "rezuro maintainers <maintainers@users.noreply.c-seed-e06de2e8.example>"
    CACHE STRING "Maintainer named in the packages (\"Name <address>\")")

if(WIN32)
    configure_file(${packaging}/README-windows.txt.in ${packagingOut}/README.txt @ONLY NEWLINE_STYLE WIN32)
    install(FILES ${packagingOut}/README.txt DESTINATION .)
    # The image libraries are linked in; their licences ask for their notices
    # to travel with the programs. scripts/build-windows-deps.sh keeps them
    # in its prefix, which is handed to CMake as CMAKE_FIND_ROOT_PATH.
    if(TARGET rezuro-still)
        foreach(prefix IN LISTS CMAKE_FIND_ROOT_PATH)
            if(IS_DIRECTORY ${prefix}/share/licenses)
                install(DIRECTORY ${prefix}/share/licenses/ DESTINATION licenses)
            endif()
        endforeach()
    endif()
else()
    install(FILES ${packaging}/README.md ${packaging}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

    # Debian policy: the changelog and the manual pages are compressed with
    # gzip -9, without a time stamp (-n) so that the same text packs the same.
    find_program(GZIP gzip REQUIRED)
    add_custom_command(
        OUTPUT ${packagingOut}/changelog.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/changelog ${packagingOut}/changelog
        COMMAND ${GZIP} -9nf ${packagingOut}/changelog
        DEPENDS ${packaging}/changelog
        VERBATIM)
    set(packagedFiles ${packagingOut}/changelog.gz)
    install(FILES ${packagingOut}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

    if(TARGET rezuro-still)
        install(FILES ${packaging}/rezuro-still.bash-completion
                DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME rezuro-still)
    endif()

    # The manual pages are the programs' --help, so they stay true as the
    # options change. --help opens nothing, so no display is needed here.
    find_program(HELP2MAN help2man)
    if(NOT HELP2MAN)
        message(WARNING "help2man not found: no manual pages (scripts/install-deps.sh installs it)")
    else()
        set(manualNames
            "rezuro|show a procedural still life fullscreen, path traced progressively"
            "rezuro-still|render rezuro's still life into a PNG or EXR file, and merge parts")
        foreach(entry IN LISTS manualNames)
            string(REPLACE "|" ";" entry "${entry}")
            list(GET entry 0 program)
            list(GET entry 1 name)
            if(NOT TARGET ${program})
                continue()
            endif()
            set(page ${packagingOut}/${program}.1)
            add_custom_command(
                OUTPUT ${page}.gz
                COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                        ${HELP2MAN} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
                        --name=${name} --include=${packaging}/${program}.h2m --output=${page}
                        $<TARGET_FILE:${program}>
                COMMAND ${GZIP} -9nf ${page}
                DEPENDS ${program} ${packaging}/${program}.h2m
                COMMENT "Manual page of ${program}"
                VERBATIM)
            list(APPEND packagedFiles ${page}.gz)
            install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        endforeach()
    endif()
    add_custom_target(rezuro_package_files ALL DEPENDS ${packagedFiles})
endif()

set(CPACK_PACKAGE_NAME rezuro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${REZURO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "progressive path tracer of a procedural still life")
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_PACKAGE_FILE_NAME rezuro-${PROJECT_VERSION}-windows-x64)
else()
    set(CPACK_GENERATOR DEB)
endif()

# The Debian package. Its Depends are worked out from the installed programs by
# dpkg-shlibdeps (from dpkg-dev), so they follow whatever the programs link.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Lines of at most 80 columns; CPack puts the summary first and indents them
# as the control file wants.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "rezuro renders one procedural still life on the GPU by progressive path"
    "tracing: a room lit through its windows, a table with a lamp, a tin with a"
    "painted label, a glossy box, a smoking pipe and upright lettering. Every"
    "frame adds one sample per pixel, so the picture clears the longer it runs."
    ""
    "rezuro shows the picture fullscreen at 1920 x 1080; rezuro-still renders it"
    "into a PNG or EXR file without a display, resumes stopped runs and merges"
    "sample ranges rendered on many machines into one picture.")
# SDL loads the GL and EGL libraries at run time (GLX on an X display, EGL with
# no display), so dpkg-shlibdeps cannot see them: they are named here, beside
# what it finds. Recommended: the software OpenGL driver for machines without a
# GPU driver, and the faces the painters ask for (without them the text falls
# back to any installed face).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1, libegl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, fonts-crosextra-carlito, fonts-dejavu-core")

include(CPack)
