# Fails when an include climbs the layers of app/: the framework (core) and the translations use
# nothing above them, and the shared globals and the services use no screen.
# Run as: cmake -DAPP_DIR=<app folder> -DSTAMP=<file> -P check_layers.cmake
set(rules
  "core|globals/ services/ modules/ routes/ app_main.h"
  "translations|globals/ services/ modules/ routes/ app_main.h"
  "globals|modules/ routes/ app_main.h"
  "services|modules/ routes/ app_main.h")
set(violations "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 layer)
  list(GET parts 1 banned)
  string(REPLACE " " ";" banned "${banned}")
  file(GLOB_RECURSE sources "${APP_DIR}/${layer}/*.h" "${APP_DIR}/${layer}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" target "${line}")
      foreach(prefix IN LISTS banned)
        string(FIND "${target}" "${prefix}" at)
        if(at EQUAL 0)
          file(RELATIVE_PATH rel "${APP_DIR}" "${source}")
          list(APPEND violations "  app/${rel} includes \"${target}\" (${layer}/ may not use ${prefix})")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()
if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "Includes that climb the layers:\n${text}")
endif()
file(WRITE "${STAMP}" "ok\n")
