#pragma once
#include <mutex>

// The disk access layer's one lock: it guards the drive table and the I/O buffer. Reads wait
// for it up to 3 s, a refresh up to 5 s. Whoever must keep every drive still (or a test that
// shows the time-outs) may hold it, never across a call into the layer.
std::timed_mutex& disk_lock();
