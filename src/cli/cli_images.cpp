#include "cli/cli_images.h"

#include <sys/stat.h>

#include "cli/cli_args.h"
#include "cli/cli_output.h"
#include "platform/device_name.h"
#include "platform/drive_list.h"

int cli_attach_images(const QStringList& arguments) {
  for (const QString& argument : arguments) {
    std::string path = argument.toStdString(), image, error;
    uint32_t number = 0;
    if (platform::split_image_partition(path, &image, &number)) path = image;
    if (argument.startsWith("--")) {
      cli_error(argument + ": unknown option");
      return cli_usage;
    }
    if (platform::attach_image(path, &error) < 0) {
      cli_error(QString::fromStdString(error));
      // A file that is there but does not open (a damaged container, a missing parent) is a
      // failure of the input, not of the command line.
      struct stat st {};
      return stat(path.c_str(), &st) == 0 ? cli_failed : cli_usage;
    }
  }
  return cli_ok;
}
