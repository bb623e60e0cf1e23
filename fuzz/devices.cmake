# Partition-table reader harness; seeds are small committed tables (chains, loops, GPTs).
tovadrin_fuzzer(fuzz_partition_table ${CMAKE_CURRENT_SOURCE_DIR}/corpus/partition_table fuzz_partition_table.cpp)
target_link_libraries(fuzz_partition_table PRIVATE tovadrin_platform)
