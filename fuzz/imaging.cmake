# The imaging map reader; seeds are small mapfiles.
tovadrin_fuzzer(fuzz_rescue_map ${CMAKE_CURRENT_SOURCE_DIR}/corpus/rescue_map fuzz_rescue_map.cpp)
target_link_libraries(fuzz_rescue_map PRIVATE tovadrin_core)

# The container readers (the QCOW tables and the platform path behind them); seeds are small QCOW
# and VMDK images made by qemu-img at test time, whole and cut off.
tovadrin_fuzzer(fuzz_container "${CMAKE_BINARY_DIR}/fuzz-seeds/container" fuzz_container.cpp)
target_link_libraries(fuzz_container PRIVATE tovadrin_platform)
add_test(NAME fuzz_container_seeds
         COMMAND ${CMAKE_SOURCE_DIR}/tests/fixtures/make_container_seeds.sh ${CMAKE_BINARY_DIR}/fuzz-seeds/container)
set_tests_properties(fuzz_container_seeds PROPERTIES FIXTURES_SETUP container_seeds SKIP_RETURN_CODE 77
                     LABELS "core;fuzz")
set_tests_properties(fuzz_container_corpus PROPERTIES FIXTURES_REQUIRED container_seeds)
