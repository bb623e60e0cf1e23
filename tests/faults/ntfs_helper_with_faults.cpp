// tovadrin-ntfs-helper with the device faults of environment_faults.h.
#include "environment_faults.h"
#include "helper/helper_main.h"

int main(int argc, char* argv[]) {
  test_faults::install();
  return ntfs_helper_main(argc, argv);
}
