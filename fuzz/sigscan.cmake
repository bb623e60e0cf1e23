# Deep-scan harnesses: the structure walkers over bytes in memory, the whole scan over an image
# file, the signature configuration text and the ".sav" scan file. The walkers and the scan share
# one corpus: small files of the carved types, an image holding several, and files whose sizes once
# sent a walker round in circles. The shipped Tovadrin.conf is a seed of the configuration harness.
set(deep_corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus/deep_scan)
tovadrin_fuzzer(fuzz_deep_walkers ${deep_corpus} fuzz_deep_walkers.cpp)
target_link_libraries(fuzz_deep_walkers PRIVATE sigscan_internal)
tovadrin_fuzzer(fuzz_deep_scan ${deep_corpus} fuzz_deep_scan.cpp)
target_link_libraries(fuzz_deep_scan PRIVATE sigscan)

tovadrin_fuzzer(fuzz_type_table "${CMAKE_CURRENT_SOURCE_DIR}/corpus/type_table;${CMAKE_SOURCE_DIR}/lang/Tovadrin.conf"
                fuzz_type_table.cpp)
target_link_libraries(fuzz_type_table PRIVATE sigscan_internal)

tovadrin_fuzzer(fuzz_scan_file ${CMAKE_CURRENT_SOURCE_DIR}/corpus/scan_file fuzz_scan_file.cpp)
target_link_libraries(fuzz_scan_file PRIVATE tovadrin_core)

# The metadata readers that name carved files: a type byte, then the file.
tovadrin_fuzzer(fuzz_content_meta ${CMAKE_CURRENT_SOURCE_DIR}/corpus/content_meta fuzz_content_meta.cpp)
target_link_libraries(fuzz_content_meta PRIVATE tovadrin_core)
