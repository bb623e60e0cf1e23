/*
 * Maps an errno raised while writing a recovered item to the destination into the reason text that
 * a write outcome carries.
 */
#include "engines/write_outcome.h"

#include <cerrno>
#include <cstring>

QString destination_error_text(int error) {
  switch (error) {
    case ENOSPC:
      return QStringLiteral("no space left on the destination");
    case EDQUOT:
      return QStringLiteral("the destination's disk quota is used up");
    case EFBIG:
      return QStringLiteral("the file is too large for the destination's file system");
    case EACCES:
    case EPERM:
      return QStringLiteral("no permission to write in the destination");
    case EROFS:
      return QStringLiteral("the destination is read-only");
    case ELOOP:
      return QStringLiteral("a symbolic link stands in the way (not followed)");
    // Any other errno falls back to a general sentence carrying the system's strerror text,
    // decoded from the local 8-bit encoding.
    default:
      return QStringLiteral("the destination cannot be written (%1)")
          .arg(QString::fromLocal8Bit(std::strerror(error)));
  }
}
