#pragma once

class partition_repair_c;

// Runs `search` on its drive and waits for it, printing each find as it comes (a JSON object per
// line, or a table row) and the progress on stderr when that is a terminal.
void cli_run_partition_search(partition_repair_c& search, bool json);
