# cmake -DOBJDUMP=... -DDLL=DulmLib.dll -DPROGRAM=prog.exe -P check_binding.cmake
# Passes when the DLL's export table names exactly "_kerrahash@4" and the program imports
# "_kerrahash@4" from DulmLib.dll through its import table.
function(dump file out)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE text RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump -p ${file} failed (${rc})")
  endif()
  string(REPLACE "\r" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

dump(${DLL} dll_text)
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${dll_text}")
string(REGEX MATCHALL "\\[ *[0-9]+\\][ \t]+[^ \t\n]+" exports "${table}")
list(TRANSFORM exports REPLACE "^\\[ *[0-9]+\\][ \t]+" "")
if(NOT exports STREQUAL "_kerrahash@4")
  message(FATAL_ERROR "DulmLib.dll exports [${exports}], not exactly _kerrahash@4")
endif()

dump(${PROGRAM} program_text)
string(REGEX MATCH "DLL Name: DulmLib\\.dll\n[^\n]*\n([^\n]+\n)*" imports "${program_text}")
if(NOT imports MATCHES "[ \t]_kerrahash@4\n")
  message(FATAL_ERROR "${PROGRAM} does not import _kerrahash@4 from DulmLib.dll:\n${imports}")
endif()
message(STATUS "DulmLib.dll exports [${exports}]; ${PROGRAM} imports _kerrahash@4 from it")
