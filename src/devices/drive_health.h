#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// A physical drive's SMART state, from smartctl's JSON report. Counts are the raw values the
// drive reports; -1 where it reports none (an NVMe drive has no pending sectors, for one).
struct drive_health_s {
  enum class verdict { not_available, passed, failed };
  verdict overall = verdict::not_available;
  QString reason;  // why it is not available, in the tool's words or ours
  int64_t reallocated = -1;
  int64_t pending = -1;
  int64_t uncorrectable = -1;     // offline uncorrectable sectors
  int64_t media_errors = -1;      // NVMe: unrecovered data errors
  int64_t critical_warning = -1;  // NVMe: the warning bits, 0 when none

  // Sectors already lost or failing, or a failed verdict: reading it wears it further, so a
  // copy comes first. A PASSED verdict does not clear this.
  bool image_first() const;
};

// Reads smartctl's `-j -H -A -i` report. A report without a verdict or counts (a USB bridge that
// hides the drive, a virtual disk) is not_available with the tool's first message as the reason.
drive_health_s parse_smart_report(const QByteArray& json);

// Asks smartctl about the drive at `path`; not_available, with the reason, when it cannot.
drive_health_s query_drive_health(const QString& path);
// What a disk image has: no SMART.
drive_health_s image_health();

// One line for the drive page and the command line: "SMART: PASSED, reallocated 0, pending 8,
// uncorrectable 0 - image this drive first", in the user's language.
QString health_text(const drive_health_s& health);
// "passed", "failed" or "not available", for --json.
QString health_word(const drive_health_s& health);
