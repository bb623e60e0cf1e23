// tovadrin-cli: the engines without a window, for scripts, servers and acceptance tests.
#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "cli/cli_args.h"
#include "cli/cli_commands.h"
#include "cli/cli_main.h"
#include "cli/cli_output.h"
#include "engines/trace.h"

namespace {

const char usage[] =
    "usage: tovadrin-cli [--json] [--verbose] [--progress | --quiet] COMMAND ...\n"
    "\n"
    "  drives | volumes [IMAGE...]                  list physical drives or volumes\n"
    "  scan VOLUME [--deep [--save-scan FILE.sav] [--continue FILE.sav]] [FILTER] [--csv FILE]\n"
    "                                               list what the fitting engine finds\n"
    "  recover VOLUME --out DIR [--deep] (--all | --id ID ... | FILTER) [FILTER] [--save-scan FILE.sav]\n"
    "          [--continue FILE.sav] [--force]\n"
    "  --lost-records (scan, recover): on NTFS, also rebuild files from the file records left outside\n"
    "          the table in use, e.g. of the file system before a quick format\n"
    "  resume FILE.sav [--out DIR]                  list, or write all, from a scan file\n"
    "  partitions DRIVE                             search a drive for lost NTFS/FAT32/exFAT partitions\n"
    "  repair-mbr DRIVE --yes [--backup FILE] [--replace-valid]\n"
    "                                               search, then rewrite sector 0\n"
    "  repair-gpt DRIVE --yes [--backup FILE] [--drop-entries]\n"
    "                                               rebuild a damaged GUID partition table (GPT)\n"
    "  repair-boot VOLUME --yes [--backup FILE]     copy a sound backup boot sector over a broken one\n"
    "  image DRIVE OUT.img --map OUT.map            copy a failing drive or volume to an image\n"
    "  verify IMAGE.E01                             check an E01 image against its stored checksums\n"
    "\n"
    "VOLUME and DRIVE take anything `volumes`/`drives` list, and image files (IMAGE, IMAGE#N): raw,\n"
    "E01 (a split set from its first segment), QCOW2, VMDK, VHD and VHDX.\n"
    "FILTER: --name PATTERN (* and ?, any case), --type "
    "pictures|documents|audio|video|archives|other[,...],\n"
    "        --min-size/--max-size SIZE (10k, 1.5M, 2G), --since/--until yyyy-MM-dd[ HH:mm[:ss]],\n"
    "        --condition good|partly|overwritten|unknown[,...]\n"
    "Options: --json (one JSON object per line), --verbose (trace lines on stderr),\n"
    "         --progress / --quiet (scan progress on stderr: always / never; default: on a terminal),\n"
    "         --help, --version. Exit codes: 0 done, 1 failed, 2 usage.\n";

struct command_s {
  const char* name;
  int (*run)(const cli_args_s&);
};

// One row per command; each command lives in its own file.
const command_s commands[] = {
    {"drives", cmd_drives},           {"volumes", cmd_volumes},       {"scan", cmd_scan},
    {"recover", cmd_recover},         {"resume", cmd_resume},         {"partitions", cmd_partitions},
    {"repair-mbr", cmd_repair_mbr},   {"repair-gpt", cmd_repair_gpt}, {"image", cmd_image},
    {"repair-boot", cmd_repair_boot}, {"verify", cmd_verify},
};

}  // namespace

int cli_main(int argc, char* argv[]) {
  // A file-size limit then fails a write with EFBIG, which the writer reports, instead of
  // ending the program half-way through a file.
  std::signal(SIGXFSZ, SIG_IGN);
  QCoreApplication app(argc, argv);
  cli_args_s args;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      std::fputs(usage, stdout);
      return cli_ok;
    }
    if (std::strcmp(a, "--version") == 0) {
      std::printf("tovadrin-cli %s\n", TOVADRIN_VERSION);
      return cli_ok;
    }
    if (std::strcmp(a, "--json") == 0) {
      args.json = true;
    } else if (std::strcmp(a, "--verbose") == 0) {
      args.verbose = true;
    } else if (std::strcmp(a, "--progress") == 0 || std::strcmp(a, "--quiet") == 0) {
      args.progress = a[2] == 'p' ? 1 : 0;
    } else if (args.command.isEmpty()) {
      args.command = QString::fromLocal8Bit(a);
    } else {
      args.args << QString::fromLocal8Bit(a);
    }
  }
  set_trace_output(args.verbose ? trace_output::standard_error : trace_output::off);
  if (args.command.isEmpty()) {
    std::fputs(usage, stderr);
    return cli_usage;
  }
  for (const command_s& c : commands) {
    if (args.command == QLatin1String(c.name)) return c.run(args);
  }
  cli_error(QString("unknown command '%1' (try --help)").arg(args.command));
  return cli_usage;
}
