#pragma once
#include <QString>
#include <QStringList>

#include "results/filter_values.h"
#include "results/scan_filter.h"

// The filter options `scan` and `recover` share:
//   --name PATTERN   --type GROUP[,GROUP...]   --min-size SIZE   --max-size SIZE
//   --since DATE     --until DATE              --condition CONDITION[,CONDITION...]
// SIZE is bytes, or a number with k, M, G or T (1024-based); DATE is local time, yyyy-MM-dd
// (--until then means the end of that day) or yyyy-MM-dd HH:mm[:ss].
constexpr char cli_filter_usage[] =
    "[--name PATTERN] [--type GROUP,...] [--min-size SIZE] [--max-size SIZE] [--since DATE] [--until DATE] "
    "[--condition good|partly|overwritten|unknown,...]";

enum class filter_arg_e { other, taken, bad };

// Takes the filter option at args[*i] with its value into *filter, leaving *i on the value:
// `taken`; `other` when args[*i] is no filter option; `bad`, with *error, for a missing or
// wrong value.
filter_arg_e take_filter_arg(const QStringList& args, qsizetype* i, scan_filter_s* filter, QString* error);
