/*
 * Maps each way a scan ended to the language key of its message; failure reuses a warning key.
 */
#include "results/scan_outcome.h"

QByteArray scan_end_key(scan_end_e end) {
  switch (end) {
    case scan_end_e::finished:
      return "scan_end_finished";
    case scan_end_e::stopped:
      return "scan_end_stopped";
    case scan_end_e::cancelled:
      return "scan_end_cancelled";
    case scan_end_e::failed:
      return "recovery_scan_failed_warning";
  }
  return {};
}
