#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

// Whether a deleted file's data can still be whole: rated after the scan from the volume's
// allocation (the FAT, or the NTFS cluster bitmap) for the clusters its data would be read from.
// Live items, folders and carved files are not rated.
enum class scan_condition_e : uint8_t {
  unknown = 0,      // not rated
  good = 1,         // every cluster is still free
  partly = 2,       // the first cluster is free, a later one is in use again
  overwritten = 3,  // the first cluster is in use again
};

// "unknown", "good", "partly", "overwritten": the command line's and the CSV's word for it.
QString condition_name(scan_condition_e condition);
// The condition a word names; false when it names none.
bool condition_from_name(const QString& name, scan_condition_e* condition);
// The language key of its tooltip text.
QByteArray condition_key(scan_condition_e condition);

// The condition of data read from `count` clusters in order, where in_use(i) tells of the i-th:
// 1 in use again (or not there to read), 0 free, -1 not known (the rating is then unknown).
scan_condition_e condition_of_clusters(uint64_t count, const std::function<int(uint64_t)>& in_use);
