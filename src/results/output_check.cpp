/*
 * Builds the platform's output rule for what a command reads, and turns a clash found by
 * platform::output_clash into a refusal carrying a message and a key. A source is made first,
 * either from a volume (its located device or image, its device node and its mount point) or from
 * a whole drive. output_refusal then copies the source's rule, adds the command's other outputs
 * and classifies the path. Paths cross into the platform layer as local 8-bit file names.
 */
#include "results/output_check.h"

#include <QFile>

#include "devices/volume_item.h"
#include "platform/device_name.h"

namespace {

// QFile::encodeName gives the name in the local file-name encoding, the form the platform calls
// take.
std::string local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The file or node a device name reads; the name itself when it leads nowhere.
std::string located(const QString& name) {
  platform::device_location_s where;
  return platform::locate_device(local(name), &where) ? where.path : local(name);
}

}  // namespace

output_source_s output_source_of_volume(const volume_item_s& volume) {
  output_source_s source{volume.device_name, {}};
  source.rule.source = located(volume.device_name);
  source.rule.volume_device = local(volume.device_name);
  source.rule.volume_mount = local(volume.display_path);
  return source;
}

output_source_s output_source_of_drive(const QString& name) {
  output_source_s source{name, {}};
  source.rule.source = located(name);
  source.rule.whole_disk = true;
  return source;
}

failure_s output_refusal(const QString& path, const output_source_s& source, const QStringList& others,
                         bool allow_on_volume) {
  platform::output_rule_s rule = source.rule;
  // The rule is a copy, so these outputs do not stay in the source's own rule for a later call.
  for (const QString& other : others) rule.other_outputs.push_back(local(other));
  switch (platform::output_clash(local(path), rule)) {
    case platform::output_clash_e::none:
      return {};
    case platform::output_clash_e::source:
      return {QString("%1 is %2, which is being read; writing there would destroy it. Name a file on "
                      "another disk")
                  .arg(path, source.name),
              "output_is_source"};
    case platform::output_clash_e::other_output:
      // The combined check only says that some other output clashes, so each non-empty other is
      // tested alone to name it in the message.
      for (const QString& other : others) {
        platform::output_rule_s only;
        only.other_outputs = {local(other)};
        if (!other.isEmpty() &&
            platform::output_clash(local(path), only) == platform::output_clash_e::other_output)
          return {QString("%1 is the same file as %2; name two different files").arg(path, other),
                  "output_is_other_output"};
      }
      // Reached when none of the others clashes when tested alone.
      return {QString("%1 is named twice; name two different files").arg(path), "output_is_other_output"};
    case platform::output_clash_e::on_volume:
      if (allow_on_volume) return {};
      return {QString("%1 lies on the volume being recovered (%2); writing there can overwrite the deleted "
                      "files. Choose a place on another disk")
                  .arg(path, source.name),
              "recovery_same_volume_warning"};
  }
  // Reached only for a value outside the four cases above, which counts as no refusal.
  return {};
}
