#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Test hook: sectors of an image file that fail to read (EIO), as a failing disk's do, so every
// engine can be tried against bad sectors without such a disk. Read from the environment
// variable TOVADRIN_TEST_BAD_SECTORS when a device is opened, so a helper process inherits it:
// entries "PATH:FIRST+COUNT[,FIRST+COUNT...]" separated by ';', in 512-byte sectors of the file.
constexpr const char* test_faults_variable = "TOVADRIN_TEST_BAD_SECTORS";

// Test hook: the file "goes away" from a byte on, as an unplugged disk does: reads reaching
// that byte fail with ENODEV, which no read policy turns into zeros. Variable
// TOVADRIN_TEST_DEVICE_GONE, "PATH:BYTE".
constexpr const char* test_gone_variable = "TOVADRIN_TEST_DEVICE_GONE";
// The byte of the file at `path` from which reads fail; UINT64_MAX without the variable.
uint64_t test_gone_from(const std::string& path);

// Benchmark hook: with TOVADRIN_READ_POLICY=off in the environment, read-only devices read
// without the read policy, so its cost on a healthy disk can be measured (bench/read_policy.sh).
bool read_policy_switched_off();

// The failing byte ranges [begin, end) of the file at `path`, sorted; empty without the variable.
std::vector<std::pair<uint64_t, uint64_t>> test_faults_for(const std::string& path);

}  // namespace platform
