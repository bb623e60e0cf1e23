// A stand-in for tovadrin-ntfs-helper that misbehaves on purpose, chosen by FAKE_NTFS_HELPER:
//   crash-listing   3 records of the first batch, then a crash
//   hang-listing    2 records of the first batch, then no answer
//   hang-start      no answer at all
//   malformed       a record of the wrong length
//   outside-batch   2 records of the first batch, then one numbered past its end
//   wrong-end       the first batch whole, then an end-of-batch number that is not its end
//   cut-record      2 records of the first batch, then half a record and an exit
//   crash-reading   lists records; the first file write (per FAKE_NTFS_MARKER file) crashes midway
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "helper/helper_channel.h"
#include "ntfsscan/ntfs_scan.h"

using namespace ntfs_protocol;

namespace {

record_s record(uint64_t number) {
  record_s r{};
  r.number = number;
  r.parent = 5;
  r.flags = ntfs_record_file | ntfs_record_deleted;
  r.size = 10;
  r.first_byte = -1;
  return r;
}

const uint16_t name[] = {'f'};

void send_record(helper_channel_c& channel, uint64_t number) {
  const record_s r = record(number);
  channel.send(msg_record, &r, sizeof r, name, sizeof name);
}

}  // namespace

int main() {
  const char* env = std::getenv("FAKE_NTFS_HELPER");
  const std::string mode = env ? env : "";
  if (mode == "hang-start") pause();
  helper_channel_c channel(0);
  ready_s ready{0, 0, 16, 3000};  // records past the volume's own metadata ones
  channel.send(msg_ready, &ready, sizeof ready);
  header_s header{};
  std::vector<char> payload;
  while (channel.receive(header, payload)) {
    if (header.type == msg_scan) {
      range_s range;
      std::memcpy(&range, payload.data(), sizeof range);
      if (mode == "malformed") {
        char junk[100] = {};
        channel.send(msg_record, junk, sizeof junk);
        continue;
      }
      const bool two = mode == "hang-listing" || mode == "outside-batch" || mode == "cut-record";
      const uint64_t count = mode == "crash-listing" ? 3 : two ? 2 : range.count;
      for (uint64_t n = range.first; n < range.first + count; ++n) send_record(channel, n);
      if (mode == "outside-batch") send_record(channel, range.first + range.count);
      if (mode == "cut-record") {
        record_s r = record(range.first + count);
        const header_s cut{msg_record, sizeof r};
        channel.flush();
        (void)!write(1, &cut, sizeof cut);
        (void)!write(1, &r, sizeof r / 2);
        _exit(0);
      }
      channel.flush();
      if (mode == "crash-listing") std::abort();
      if (mode == "hang-listing") pause();
      uint64_t end = range.first + range.count + (mode == "wrong-end" ? 1 : 0);
      channel.send(msg_batch_end, &end, sizeof end);
    } else if (header.type == msg_read) {
      const char* marker = std::getenv("FAKE_NTFS_MARKER");
      channel.send(msg_data, "0123456789", 5);
      channel.flush();
      if (marker && access(marker, F_OK) != 0) {
        close(creat(marker, 0644));
        std::abort();
      }
      channel.send(msg_data, "56789", 5);
      int32_t status = 0;
      channel.send(msg_data_end, &status, sizeof status);
    }
  }
  return 0;
}
