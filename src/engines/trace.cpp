/*
 * Keeps one process-wide trace destination in an atomic and writes printf-style trace text to it.
 * Changing the destination also turns the NTFS library's echo of its error lines on or off.
 */
#include "engines/trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "ntfs_log.h"

namespace {

std::atomic<trace_output> output{trace_output::standard_output};

}  // namespace

void set_trace_output(trace_output to) {
  output.store(to);
  ntfs_log_echo(to != trace_output::off);  // the NTFS library's error lines are trace lines too
}

void trace_printf(const char* format, ...) {
  trace_output to = output.load();
  if (to == trace_output::off) return;
  va_list args;
  va_start(args, format);
  // The first vsnprintf only measures the text and uses up args, so a copy formats it again into a
  // buffer of length + 1 bytes, the extra byte for the terminating zero.
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length > 0) {
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    std::FILE* stream = to == trace_output::standard_error ? stderr : stdout;
    // The whole text goes out in one fwrite and is flushed at once, so it is not held back in the
    // stream's buffer.
    std::fwrite(text.data(), 1, static_cast<size_t>(length), stream);
    std::fflush(stream);
  }
  va_end(again);
}
