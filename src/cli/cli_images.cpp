#include "cli/cli_images.h"

#include "cli/cli_output.h"
#include "platform/device_name.h"
#include "platform/drive_list.h"

bool cli_attach_images(const QStringList& arguments) {
  for (const QString& argument : arguments) {
    std::string path = argument.toStdString(), image, error;
    uint32_t number = 0;
    if (platform::split_image_partition(path, &image, &number)) path = image;
    if (argument.startsWith("--") || platform::attach_image(path, &error) < 0) {
      cli_error(argument.startsWith("--") ? argument + ": unknown option" : QString::fromStdString(error));
      return false;
    }
  }
  return true;
}
