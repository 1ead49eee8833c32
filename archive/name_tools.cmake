# The name tools of the archive layer: content signatures (--guess-ext), entry heads and
# contents read without files, coverage figures, and the name harvest. Included by
# archive/CMakeLists.txt into the zond_archive target.
target_sources(zond_archive PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/content_signature.cpp
  ${CMAKE_CURRENT_LIST_DIR}/entry_content.cpp
  ${CMAKE_CURRENT_LIST_DIR}/extension_guess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/coverage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parallel_for.cpp
  ${CMAKE_CURRENT_LIST_DIR}/piped_sink.cpp
  ${CMAKE_CURRENT_LIST_DIR}/path_scanner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/name_candidates.cpp
  ${CMAKE_CURRENT_LIST_DIR}/name_harvest.cpp)
target_link_libraries(zond_archive PUBLIC Threads::Threads)

if(ZOND_TESTS AND NOT ZOND_FUZZ)
  zond_add_test(name_tools_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/content_signature_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/entry_content_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/piped_sink_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/path_scanner_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/name_candidates_test.cpp
            ${CMAKE_CURRENT_LIST_DIR}/name_harvest_test.cpp
    LIBS zond_archive zond_archive_testing Threads::Threads)
  target_compile_options(name_tools_test PRIVATE -Wno-restrict)
endif()
