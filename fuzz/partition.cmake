# Partition-search harnesses: the search over a disk image, and the MBR rebuild from an old sector
# 0 (with what may be a GPT header behind it) and a list of finds.
tovadrin_fuzzer(fuzz_partition_search ${CMAKE_CURRENT_SOURCE_DIR}/corpus/partition_search fuzz_partition_search.cpp)
target_link_libraries(fuzz_partition_search PRIVATE tovadrin_core)
tovadrin_fuzzer(fuzz_mbr_sector ${CMAKE_CURRENT_SOURCE_DIR}/corpus/mbr_sector fuzz_mbr_sector.cpp)
target_link_libraries(fuzz_mbr_sector PRIVATE tovadrin_core)
tovadrin_fuzzer(fuzz_gpt_repair ${CMAKE_CURRENT_SOURCE_DIR}/corpus/gpt_repair fuzz_gpt_repair.cpp)
target_link_libraries(fuzz_gpt_repair PRIVATE tovadrin_core)
