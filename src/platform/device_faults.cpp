#include "platform/device_faults.h"

#include <mutex>

namespace platform {

namespace {

std::mutex factory_mutex;
device_faults_factory& installed() {
  static device_faults_factory factory;
  return factory;
}

}  // namespace

void set_device_faults_factory(device_faults_factory factory) {
  std::lock_guard lock(factory_mutex);
  installed() = std::move(factory);
}

device_faults_s device_faults_for(const std::string& path) {
  device_faults_factory factory;
  {
    std::lock_guard lock(factory_mutex);
    factory = installed();
  }
  return factory ? factory(path) : device_faults_s{};
}

}  // namespace platform
