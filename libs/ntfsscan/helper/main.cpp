#include "helper/helper_main.h"

int main(int argc, char* argv[]) { return ntfs_helper_main(argc, argv); }
