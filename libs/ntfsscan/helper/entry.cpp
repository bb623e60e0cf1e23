// The program's entry; the helper itself (main.cpp) is a library the tests run too.
#include "helper/helper_main.h"

int main(int argc, char* argv[]) { return ntfs_helper_main(argc, argv); }
