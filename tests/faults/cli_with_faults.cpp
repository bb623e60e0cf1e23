// tovadrin-cli with the device faults of environment_faults.h, its NTFS helper likewise: the
// engines behind the command line over failing or unplugged disks.
#include "cli/cli_main.h"
#include "environment_faults.h"
#include "ntfs_helper_link.h"

int main(int argc, char* argv[]) {
  test_faults::install();
  ntfs_helper_link_c::set_program(NTFS_HELPER_WITH_FAULTS);
  return cli_main(argc, argv);
}
