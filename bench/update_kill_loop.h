#pragma once
// Installations killed at random moments, each followed by the repair a client start runs.
#include "command_table.h"

#include <string>
#include <vector>

namespace bench {

// Runs a program (no shell) and waits for it; its exit status, -1 when it could not run.
int runProgram(const std::vector<std::string>& argv);

// update-kill-loop ARCHIVE CLIENT-FOLDER RUNS
int updateKillLoop(const Args& args);

}  // namespace bench
