#pragma once
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fixture_script.h"

// Files the device tests read: third-party samples (expanded into a private folder) and the
// partitioned images made by tests/fixtures/make_partitioned_images.sh. A missing sample gives an
// empty path, so the caller skips; the images are required with REQUIRE_FIXTURE(fixtures()).
class test_files {
 public:
  static test_files& get() {
    static test_files instance;
    return instance;
  }

  const std::filesystem::path& folder() const { return folder_; }

  // `relative` under third_party/; a ".gz" sample is expanded once.
  std::string third_party(const std::string& relative) {
    std::filesystem::path source = std::filesystem::path(TOVADRIN_TESTDATA) / "third_party" / relative;
    if (!std::filesystem::exists(source)) return {};
    if (source.extension() != ".gz") return source.string();
    std::filesystem::path target = folder_ / source.stem();
    if (!std::filesystem::exists(target) &&
        std::system(("gzip -dc '" + source.string() + "' > '" + target.string() + "'").c_str()) != 0)
      return {};
    return target.string();
  }

  // How making the partitioned images went: made once per build folder (under a lock, as tests
  // run in parallel) and again when the script changes.
  const fixture_run_s& fixtures() {
    if (!fixtures_made_) {
      fixtures_made_ = true;
      std::filesystem::path script =
          std::filesystem::path(TOVADRIN_SOURCE_DIR) / "tests/fixtures/make_partitioned_images.sh";
      std::filesystem::path stamp = fixture_dir() / "made";
      std::filesystem::create_directories(fixture_dir());
      int lock = open((fixture_dir() / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (lock >= 0) flock(lock, LOCK_EX);
      std::error_code ignored;
      if (std::filesystem::exists(stamp) && std::filesystem::last_write_time(stamp, ignored) >
                                                std::filesystem::last_write_time(script, ignored)) {
        fixtures_.state = fixture_run_s::made;
      } else {
        fixtures_ = run_fixture("bash", {QString::fromStdString(script.string()),
                                         QString::fromStdString(fixture_dir().string())});
        if (fixtures_.ok()) std::ofstream(stamp) << "ok\n";
      }
      if (lock >= 0) close(lock);
    }
    return fixtures_;
  }
  // "mbr.img" or "gpt.img" of the partitioned images; empty unless they were made.
  std::string fixture(const std::string& name) {
    return fixtures().ok() ? (fixture_dir() / name).string() : std::string();
  }

  ~test_files() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

 private:
  test_files() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovadrin-devices-XXXXXX").string();
    folder_ = mkdtemp(pattern.data()) ? pattern : std::string("/nonexistent");
  }
  static std::filesystem::path fixture_dir() {
    return std::filesystem::path(TOVADRIN_BINARY_DIR) / "tests/devices/fixtures";
  }
  std::filesystem::path folder_;
  bool fixtures_made_ = false;
  fixture_run_s fixtures_;
};
