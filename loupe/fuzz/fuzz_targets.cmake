# The data model's fuzz target, built into the fuzz tree of keel/fuzz (included from there): the
# document, the DDS parser and builders and what they stand on, from the same files as the main
# build, instrumented like the terminal's libraries. Appends its target to `targets` with its
# options and seeds, one line of TARGETS.txt.
get_filename_component(loupe_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
file(GLOB loupe_model_fuzz_sources CONFIGURE_DEPENDS ${loupe_root}/model/*.cpp ${loupe_root}/model/*.h
     ${loupe_root}/document/*.cpp ${loupe_root}/document/*.h)
list(APPEND loupe_model_fuzz_sources
     ${loupe_root}/analysis/fixed_column_text.cpp ${loupe_root}/analysis/fixed_column_text.h
     ${loupe_root}/analysis/source_text.h
     ${loupe_root}/generation/dds_source_lines.cpp ${loupe_root}/generation/dds_source_lines.h
     ${root}/keel/ftp/host_object_name_rules.cpp ${root}/keel/ftp/host_object_name_rules.h)

add_library(loupe_model STATIC ${loupe_model_fuzz_sources})
target_include_directories(loupe_model PUBLIC ${root})
# The host channels sit in the same folders and include the FTP client's and the data access
# headers; the fuzzer pulls in none of their objects, so headers are all they need here.
target_link_libraries(loupe_model PUBLIC platform Qt6::Network QCoro6::Network)
target_compile_options(loupe_model PRIVATE -fsanitize=fuzzer-no-link)

add_executable(document_fuzzer ${CMAKE_CURRENT_LIST_DIR}/document_fuzzer.cpp)
target_compile_options(document_fuzzer PRIVATE -fsanitize=fuzzer -fno-sanitize-coverage=trace-cmp)
target_link_options(document_fuzzer PRIVATE -fsanitize=fuzzer)
target_link_libraries(document_fuzzer PRIVATE loupe_model)

# Saved documents and DDS members reach some kilobytes: a longer limit than the terminal's.
list(APPEND targets "document_fuzzer -max_len=65536 ${loupe_root}/tests/document/data ${loupe_root}/tests/model/data ${loupe_root}/tests/analysis/fixtures")
