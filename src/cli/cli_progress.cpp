#include "cli/cli_progress.h"

#include <QString>
#include <algorithm>
#include <cstdio>

#include "text/size_text.h"

namespace {

QString duration_text(uint64_t seconds) {
  return QString::asprintf("%llu:%02llu:%02llu", static_cast<unsigned long long>(seconds / 3600),
                           static_cast<unsigned long long>(seconds / 60 % 60),
                           static_cast<unsigned long long>(seconds % 60));
}

}  // namespace

void cli_progress_c::update(double fraction, uint64_t found) {
  if (!on_) return;
  const uint64_t done = static_cast<uint64_t>(std::clamp(fraction, 0.0, 1.0) * static_cast<double>(total_));
  if (!started_) {
    started_ = true;
    first_done_ = done;
    timer_.restart();
  }
  const double seconds = static_cast<double>(timer_.elapsed()) / 1000.0;
  const double speed =
      seconds > 0.5 ? static_cast<double>(done - std::min(done, first_done_)) / seconds : 0.0;
  const QString left =
      speed > 0 ? duration_text(static_cast<uint64_t>(static_cast<double>(total_ - done) / speed)) + " left"
                : QStringLiteral("--:--:-- left");
  const QString line = QString::asprintf("%5.1f%%  ", fraction * 100.0) + format_size(done) + " of " +
                       format_size(total_) + "  " + format_size(static_cast<uint64_t>(speed)) + "/s  " +
                       QString::number(found) + " files  " + left;
  QMutexLocker hold(&lock_);
  std::fprintf(stderr, "\r%s\033[K", line.toUtf8().constData());
  std::fflush(stderr);
}

void cli_progress_c::clear() {
  if (!on_) return;
  QMutexLocker hold(&lock_);
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}
