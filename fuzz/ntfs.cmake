# NTFS library harness. Its seeds: a committed boot sector, and small images made at test time.
tovadrin_fuzzer(fuzz_ntfs "${CMAKE_CURRENT_SOURCE_DIR}/corpus/ntfs;${CMAKE_BINARY_DIR}/fuzz-seeds/ntfs"
                fuzz_ntfs.cpp)
target_link_libraries(fuzz_ntfs PRIVATE ntfsscan)
add_test(NAME fuzz_ntfs_seeds
         COMMAND ${CMAKE_SOURCE_DIR}/tests/fixtures/make_ntfs_seeds.sh ${CMAKE_BINARY_DIR}/fuzz-seeds/ntfs)
set_tests_properties(fuzz_ntfs_seeds PROPERTIES FIXTURES_SETUP ntfs_seeds SKIP_RETURN_CODE 77 LABELS "core;fuzz")
set_tests_properties(fuzz_ntfs_corpus PROPERTIES FIXTURES_REQUIRED ntfs_seeds)

# The record pass that rebuilds files from leftover records (a committed record as its seed).
tovadrin_fuzzer(fuzz_ntfs_records ${CMAKE_CURRENT_SOURCE_DIR}/corpus/ntfs_records fuzz_ntfs_records.cpp)
target_link_libraries(fuzz_ntfs_records PRIVATE tovadrin_core)
