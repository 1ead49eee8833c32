# cmake -DNM=nm -DLIBRARY=libDulmLib.so -P check_so_exports.cmake
# Passes when the library's dynamic symbol table defines exactly one function, kerrahash.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm -D ${LIBRARY} failed (${rc})")
endif()
string(REGEX MATCHALL "[0-9a-fA-F]+ [TtWw] [^\n]+" functions "${text}")
list(TRANSFORM functions REPLACE "^[0-9a-fA-F]+ [TtWw] " "")
if(NOT functions STREQUAL "kerrahash")
  message(FATAL_ERROR "${LIBRARY} exports the functions [${functions}], not exactly kerrahash")
endif()
message(STATUS "${LIBRARY} exports [${functions}]")
