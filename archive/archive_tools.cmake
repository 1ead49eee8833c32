# The archive tools the command line builds on: the archive writer (pack), the verifier and
# the parallel unpacker. Included by archive/CMakeLists.txt into the zond_archive target.
target_sources(zond_archive PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/archive_writer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/archive_verify.cpp
  ${CMAKE_CURRENT_LIST_DIR}/byte_coverage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pack_names.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parallel_unpack.cpp)
target_link_libraries(zond_archive PUBLIC Threads::Threads)

if(ZOND_TESTS AND NOT ZOND_FUZZ)
  zond_add_test(archive_tools_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_writer_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/archive_verify_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/byte_coverage_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/pack_names_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/parallel_unpack_test.cpp
    LIBS zond_archive zond_archive_testing Threads::Threads)
  # g++ 12 warns falsely of overlapping copies in string concatenation (GCC bug 105651).
  target_compile_options(archive_tools_test PRIVATE -Wno-restrict)
endif()
