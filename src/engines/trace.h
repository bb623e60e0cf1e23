#pragma once

// Trace lines of the drives found at start-up and of the FAT walk: for whoever watches the console, never the
// user's. The GUI keeps the default, standard output; tovadrin-cli sends them to standard error
// with --verbose and drops them otherwise, so its standard output stays clean.
enum class trace_output { standard_output, standard_error, off };

void set_trace_output(trace_output output);

// printf-style; one call writes its text in one piece, even with other threads tracing.
void trace_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
