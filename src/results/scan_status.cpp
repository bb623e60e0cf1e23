/*
 * Builds the scan page's status texts from a progress snapshot: a deep scan reports bytes read out
 * of the volume's total, other scans a count of entries read, and the state text depends on the
 * phase.
 */
#include "results/scan_status.h"

#include "text/language.h"
#include "text/size_text.h"

QString clock_text(int64_t seconds) {
  // Negative times show as 0:00.
  if (seconds < 0) seconds = 0;
  // 3725 seconds gives 1:02:05; 125 gives 2:05, with minutes left unpadded below an hour.
  return seconds >= 3600 ? QString::asprintf("%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                                             static_cast<long long>(seconds / 60 % 60),
                                             static_cast<long long>(seconds % 60))
                         : QString::asprintf("%lld:%02lld", static_cast<long long>(seconds / 60),
                                             static_cast<long long>(seconds % 60));
}

scan_status_s scan_status(bool deep, const scan_progress_s& p, scan_phase_e phase, uint64_t entries_read) {
  scan_status_s s;
  if (deep)
    s.read = QString("%1 %2").arg(
        language_text("raw_progress"),
        language_text("scan_status_of").arg(format_size(p.bytes_done), format_size(p.bytes_total)));
  else
    s.read = language_text("recovery_reading") + QString::number(entries_read);
  switch (phase) {
    case scan_phase_e::running:
      // Speed and time left show only once progress() has measured a rate, so the first moments of
      // a run have no state text.
      if (p.bytes_per_second > 0 && p.seconds_left >= 0)
        s.state =
            language_text("scan_status_speed")
                .arg(format_size(static_cast<uint64_t>(p.bytes_per_second)), clock_text(p.seconds_left));
      break;
    case scan_phase_e::paused:
      s.state = language_text("scan_status_paused");
      break;
    case scan_phase_e::stopped:
      s.state = language_text("scan_status_stopped");
      break;
    case scan_phase_e::failed:
      s.state = language_text("scan_status_failed");
      break;
    // Idle and finished leave the state text empty.
    case scan_phase_e::idle:
    case scan_phase_e::finished:
      break;
  }
  return s;
}
