# The imaging map reader; seeds are small mapfiles.
tovadrin_fuzzer(fuzz_rescue_map ${CMAKE_CURRENT_SOURCE_DIR}/corpus/rescue_map fuzz_rescue_map.cpp)
target_link_libraries(fuzz_rescue_map PRIVATE tovadrin_core)
