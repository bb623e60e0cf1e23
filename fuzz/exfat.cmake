# exFAT scan harness. Its seeds: small volumes made by mkfs.exfat with deleted files, a fragmented
# chain, a deleted folder and a lost one, and entries whose lengths, extents or chains cannot be,
# made at test time.
tovadrin_fuzzer(fuzz_exfat "${CMAKE_BINARY_DIR}/fuzz-seeds/exfat" fuzz_exfat.cpp)
target_link_libraries(fuzz_exfat PRIVATE tovadrin_core)
add_test(NAME fuzz_exfat_seeds COMMAND ${CMAKE_SOURCE_DIR}/tests/fixtures/make_exfat_seeds.sh ${CMAKE_BINARY_DIR}/fuzz-seeds/exfat)
set_tests_properties(fuzz_exfat_seeds PROPERTIES FIXTURES_SETUP exfat_seeds SKIP_RETURN_CODE 77 LABELS "core;fuzz")
set_tests_properties(fuzz_exfat_corpus PROPERTIES FIXTURES_REQUIRED exfat_seeds)
