# The run path check of a Linux program, used by two tests:
#   cmake -DREADELF=readelf -DPROGRAM=bin/zond -DWORK=folder -P check_runpath.cmake
# (the build tree's zond), and through Packaging.cmake's install test (the installed copy).
# zond_check_run_path(PROGRAM WORK) passes when the program finds its libraries by its own
# place only:
#  - every RUNPATH/RPATH entry starts with $ORIGIN: an empty or relative entry would search
#    the current folder, an absolute one the build tree;
#  - started in WORK, which then holds a copy of the libz.so.1 it loads, it does not load that.

function(check_runpath program)
  execute_process(COMMAND ${READELF} -d ${program} OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${READELF} -d ${program} failed")
  endif()
  string(REGEX MATCHALL "\\((RUNPATH|RPATH)\\)[^\n]*\\[[^]\n]*\\]" lines "${dynamic}")
  if(NOT lines)
    message(FATAL_ERROR "${program} has no RUNPATH: it would not find libDulmLib.so")
  endif()
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[^[]*\\[(.*)\\]$" "\\1" value "${line}")
    # Split by hand: a list made from "a::b" would drop the empty entry in the middle.
    set(entries "${value}:")
    while(NOT entries STREQUAL "")
      string(FIND "${entries}" ":" colon)
      string(SUBSTRING "${entries}" 0 ${colon} entry)
      math(EXPR rest "${colon} + 1")
      string(SUBSTRING "${entries}" ${rest} -1 entries)
      if(NOT entry MATCHES "^\\$ORIGIN(/|$)")
        message(FATAL_ERROR "${program}: run path [${value}] holds the entry \"${entry}\", "
                            "which is not relative to $ORIGIN")
      endif()
    endwhile()
  endforeach()
endfunction()

# The libz.so.1 that `program --version`, started in WORK, loads (LD_DEBUG=libs).
function(loaded_libz program out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH LD_DEBUG=libs
                          ${program} --version
    WORKING_DIRECTORY ${WORK} RESULT_VARIABLE failed OUTPUT_VARIABLE text ERROR_VARIABLE debug)
  if(failed)
    message(FATAL_ERROR "${program} --version failed in ${WORK}: ${text}")
  endif()
  string(REGEX MATCH "calling init: [^\n]*libz\\.so\\.1" init "${debug}")
  if(NOT init)
    message(FATAL_ERROR "LD_DEBUG=libs did not report loading libz.so.1:\n${debug}")
  endif()
  string(REPLACE "calling init: " "" loaded "${init}")
  set(${out} "${loaded}" PARENT_SCOPE)
endfunction()

function(check_not_loaded_from_work program)
  file(REMOVE ${WORK}/libz.so.1)
  loaded_libz(${program} system_libz)
  # A copy of the very library it loads otherwise: a bad run path would take it.
  file(COPY_FILE ${system_libz} ${WORK}/libz.so.1)
  loaded_libz(${program} loaded)
  if(NOT loaded STREQUAL system_libz)
    message(FATAL_ERROR "${program} loaded ${loaded} from the working folder ${WORK}")
  endif()
  message(STATUS "${program} loads ${loaded}, not the working folder's copy")
endfunction()

function(zond_check_run_path program work)
  set(WORK ${work})
  file(REMOVE_RECURSE ${WORK})
  file(MAKE_DIRECTORY ${WORK})
  check_runpath(${program})
  check_not_loaded_from_work(${program})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  zond_check_run_path(${PROGRAM} ${WORK})
endif()
