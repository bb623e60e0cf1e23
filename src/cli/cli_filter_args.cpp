/*
 * Parses one filter option with its value into a scan_filter_s. List options go through
 * take_words, sizes through parse_size_arg and dates through parse_date_arg; a rejected value
 * yields an error naming the option, the value and the form expected.
 */
#include "cli/cli_filter_args.h"

namespace {

// Each comma-separated word through `parse` into `set`; false at the first word it rejects.
template <class T, class Parse>
bool take_words(const QString& text, QSet<T>* set, Parse parse) {
  // Empty pieces are skipped, so "a,,b" gives two words, but a text with no word at all, such as
  // ",", returns false.
  for (const QString& word : text.split(u',', Qt::SkipEmptyParts)) {
    T value{};
    // A rejected word returns at once; words inserted before it stay in the set.
    if (!parse(word.trimmed(), &value)) return false;
    set->insert(value);
  }
  return !set->isEmpty();
}

}  // namespace

filter_arg_e take_filter_arg(const QStringList& args, qsizetype* i, scan_filter_s* filter, QString* error) {
  const QString& option = args[*i];
  static const QStringList options = {"--name",  "--type",  "--min-size", "--max-size",
                                      "--since", "--until", "--condition"};
  if (!options.contains(option)) return filter_arg_e::other;
  // Here *i is left on the option itself, since there is no value to step onto.
  if (*i + 1 >= args.size()) return *error = option + " needs a value", filter_arg_e::bad;
  const QString value = args[++*i];
  bool ok = true;
  if (option == QLatin1String("--name")) {
    filter->name = value;
  } else if (option == QLatin1String("--type")) {
    ok = take_words(value, &filter->types, type_group_from_name);
  } else if (option == QLatin1String("--condition")) {
    ok = take_words(value, &filter->conditions, condition_from_name);
  } else if (option.endsWith(QLatin1String("-size"))) {
    // Both --min-size and --max-size reach this branch; the chosen field is written whatever
    // parse_size_arg returns.
    uint64_t bytes = 0;
    ok = parse_size_arg(value, &bytes);
    (option == QLatin1String("--min-size") ? filter->min_size : filter->max_size) = bytes;
  } else {
    // Only --since and --until are left for this branch.
    int64_t seconds = 0;
    const bool until = option == QLatin1String("--until");
    ok = parse_date_arg(value, until, &seconds);
    (until ? filter->until : filter->since) = seconds;
  }
  if (ok) return filter_arg_e::taken;
  *error =
      QString("%1: '%2' is not %3")
          .arg(option, value)
          .arg(option == QLatin1String("--type")
                   ? "a list of pictures, documents, audio, video, archives, other"
               : option == QLatin1String("--condition")  ? "a list of good, partly, overwritten, unknown"
               : option.endsWith(QLatin1String("-size")) ? "a size (1234, 10k, 1.5M, 2G)"
                                                         : "a date (yyyy-MM-dd or yyyy-MM-dd HH:mm[:ss])");
  return filter_arg_e::bad;
}
