# Fails when a source folder includes a header of a folder it may not use. Run at every build:
#   cmake -DSOURCE_DIR=<src> -P CheckIncludeRules.cmake
#
# Who may use whom (a folder may always use itself):
cmake_minimum_required(VERSION 3.25)

set(allowed_core "")
set(allowed_platform "core")
set(allowed_ui "core")
set(allowed_sync "core")
set(allowed_colophon "")
set(allowed_library "core;ui;platform;sync")
set(allowed_widget "core;platform")
set(allowed_widgethost "core;platform;widget")
set(allowed_app "core;platform;ui;library;sync;colophon")

set(folders core platform ui sync colophon library widget widgethost app)
set(failures "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+)/.*" "\\1" used "${line}")
      if(NOT used STREQUAL folder AND NOT used IN_LIST allowed_${folder} AND used IN_LIST folders)
        file(RELATIVE_PATH shown "${SOURCE_DIR}" "${source}")
        list(APPEND failures "${shown} may not include from ${used}/: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Include rules broken:\n  ${text}")
endif()
