# Script half of the version library: writes OUT, the header that holds the
# project's VERSION and the git commit of SOURCE_DIR (GIT is the git program,
# possibly empty). Outside a git checkout, or without git, the commit is
# "unknown". The file is rewritten only when its text changes, so a build at
# the same commit recompiles nothing.
set(commit unknown)
set(short unknown)
if(GIT)
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --verify --quiet HEAD
                    OUTPUT_VARIABLE full RESULT_VARIABLE full_failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --verify --quiet --short HEAD
                    OUTPUT_VARIABLE abbreviated RESULT_VARIABLE short_failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # A source folder inside some other repository is not a checkout of ours:
    # the commit counts only when the source folder is the top of the work tree.
    execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
                    OUTPUT_VARIABLE top RESULT_VARIABLE top_failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT full_failed AND NOT short_failed AND NOT top_failed)
        file(REAL_PATH "${top}" top)
        file(REAL_PATH "${SOURCE_DIR}" source)
        if(top STREQUAL source AND full MATCHES "^[0-9a-f]+$" AND abbreviated MATCHES "^[0-9a-f]+$")
            set(commit "${full}")
            set(short "${abbreviated}")
        endif()
    endif()
endif()

set(text "// Generated at build time by cmake/BuildVersionScript.cmake; do not edit.
#pragma once
#define REZURO_PROJECT_VERSION \"${VERSION}\"
#define REZURO_BUILD_COMMIT \"${commit}\"
#define REZURO_BUILD_COMMIT_SHORT \"${short}\"
")
set(old "")
if(EXISTS "${OUT}")
    file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
    file(WRITE "${OUT}" "${text}")
endif()
