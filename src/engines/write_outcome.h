#pragma once
#include <QString>
#include <cstdint>

// How the writing of one found item ended. A file that ran into the end of the volume before
// its recorded size is written up to there and marked truncated; one with unreadable sectors in its
// data is written with zeros there and marked damaged; anything else short of every
// byte is a failure with its reason, and the caller removes what was written.
struct write_outcome_s {
  QString reason;          // why the item was not written; empty when it was
  uint64_t bytes = 0;      // bytes written
  bool truncated = false;  // written, but cut at the end of the volume
  QString note;            // what a truncated file lacks, for the report
  uint64_t damaged = 0;    // bytes written as zeros because the sectors holding them were unreadable
  QString damage;          // why the written content is known to be wrong (a carved file failing its
                           // own checks); empty when it is not
  bool cancelled = false;  // not written because the write was cancelled while it was under way

  bool written() const { return reason.isEmpty(); }
  bool is_damaged() const { return damaged > 0 || !damage.isEmpty(); }
};

// The reason text for an errno of the destination ("no space left on the destination", ...).
QString destination_error_text(int error);
