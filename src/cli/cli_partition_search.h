#pragma once

class partition_repair_c;

// Runs `search` on its drive and waits for it, printing each find as it comes (a JSON object per
// line, or a table row) and the progress on stderr when that is a terminal. Returns cli_ok, or
// cli_failed after printing the reason when the search could not start or broke off (the finds
// before a break-off are printed).
int cli_run_partition_search(partition_repair_c& search, bool json);
