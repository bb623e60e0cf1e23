// A drive's SMART state read from smartctl's JSON: recorded reports of an ATA disk with pending
// sectors that still says PASSED, an NVMe drive, and a USB bridge that hides the drive, then the
// cases a real report can bring in a few lines each.
#include "devices/drive_health.h"

#include <gtest/gtest.h>

#include <QFile>

#include "text/language.h"

namespace {

QByteArray recorded(const char* name) {
  QFile file(QString(TOVADRIN_SOURCE_DIR "/tests/data/smart/") + name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class drive_health : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(load_language_file(TOVADRIN_SOURCE_DIR "/lang/language.ini", "English", true), 0);
  }
};

using verdict = drive_health_s::verdict;

}  // namespace

TEST_F(drive_health, recorded_reports) {
  const struct {
    const char* file;
    verdict overall;
    int64_t reallocated, pending, uncorrectable, media_errors;
    bool image_first;
    const char* text;
  } cases[] = {
      // PASSED, and yet sectors wait to be reallocated: the drive is copied before it is scanned.
      {"ata_pending_passed.json", verdict::passed, 3, 8, 2, -1, true,
       "SMART: PASSED, reallocated 3, pending 8, uncorrectable 2 - image this drive first"},
      {"nvme_passed.json", verdict::passed, -1, -1, -1, 0, false, "SMART: PASSED, media errors 0"},
      {"usb_bridge_without_smart.json", verdict::not_available, -1, -1, -1, -1, false,
       "SMART: not available (/dev/sdb: Unknown USB bridge [0x152d:0x0578 (0x3015)])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QByteArray json = recorded(c.file);
    ASSERT_FALSE(json.isEmpty());
    const drive_health_s h = parse_smart_report(json);
    EXPECT_EQ(h.overall, c.overall);
    EXPECT_EQ(h.reallocated, c.reallocated);
    EXPECT_EQ(h.pending, c.pending);
    EXPECT_EQ(h.uncorrectable, c.uncorrectable);
    EXPECT_EQ(h.media_errors, c.media_errors);
    EXPECT_EQ(h.image_first(), c.image_first);
    EXPECT_EQ(health_text(h).toStdString(), c.text);
  }
}

TEST_F(drive_health, verdicts_and_counts) {
  const struct {
    const char* json;
    const char* word;
    bool image_first;
    const char* text;
  } cases[] = {
      {R"j({"smart_status":{"passed":false},"smartctl":{"exit_status":8}})j", "failed", true,
       "SMART: FAILED - image this drive first"},
      // The drive says PASSED but smartctl's own status bit says it is failing.
      {R"j({"smart_status":{"passed":true},"smartctl":{"exit_status":8}})j", "failed", true,
       "SMART: FAILED - image this drive first"},
      // A vendor packs more into the raw value; the count is the first number of its text.
      {R"j({"smart_status":{"passed":true},"ata_smart_attributes":{"table":[
          {"id":5,"raw":{"value":281479271677952,"string":"0 (Min/Max 0/1)"}},
          {"id":197,"raw":{"value":0,"string":"0"}},{"id":198,"raw":{"value":0}}]}})j",
       "passed", false, "SMART: PASSED, reallocated 0, pending 0, uncorrectable 0"},
      {R"j({"smart_status":{"passed":true},"nvme_smart_health_information_log":{"critical_warning":4}})j",
       "passed", true, "SMART: PASSED - image this drive first"},
      {R"j({"smart_status":{"passed":true},"scsi_grown_defect_list":12})j", "passed", true,
       "SMART: PASSED, reallocated 12, pending ?, uncorrectable ? - image this drive first"},
      {R"j({"smart_support":{"available":true,"enabled":false}})j", "not available", false,
       "SMART: not available (SMART is switched off on the drive)"},
      {R"j({"smart_support":{"available":false}})j", "not available", false,
       "SMART: not available (the drive reports no SMART data)"},
      {"not json", "not available", false, "SMART: not available (the report of smartctl cannot be read)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const drive_health_s h = parse_smart_report(c.json);
    EXPECT_EQ(health_word(h).toStdString(), c.word);
    EXPECT_EQ(h.image_first(), c.image_first);
    EXPECT_EQ(health_text(h).toStdString(), c.text);
  }
}

TEST_F(drive_health, an_image_has_none) {
  const drive_health_s h = image_health();
  EXPECT_EQ(h.overall, verdict::not_available);
  EXPECT_FALSE(h.image_first());
  EXPECT_EQ(health_text(h).toStdString(), "SMART: not available (a disk image)");
}
