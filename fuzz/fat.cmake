# FAT scan harness. Its seeds: small committed images (a tiny FAT12 volume with deleted files, a
# looping directory), and the FAT12/FAT16 fixture images plus the head of the FAT32 one, made at
# test time.
tovadrin_fuzzer(fuzz_fat "${CMAKE_CURRENT_SOURCE_DIR}/corpus/fat;${CMAKE_BINARY_DIR}/fuzz-seeds/fat" fuzz_fat.cpp)
target_link_libraries(fuzz_fat PRIVATE tovadrin_core)
add_test(NAME fuzz_fat_seeds COMMAND ${CMAKE_SOURCE_DIR}/tests/fixtures/make_fat_seeds.sh ${CMAKE_BINARY_DIR}/fuzz-seeds/fat)
set_tests_properties(fuzz_fat_seeds PROPERTIES FIXTURES_SETUP fat_seeds SKIP_RETURN_CODE 77 LABELS "core;fuzz")
set_tests_properties(fuzz_fat_corpus PROPERTIES FIXTURES_REQUIRED fat_seeds)
