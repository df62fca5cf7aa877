#pragma once

namespace app {

// The whole run: sets right the process state the launcher left
// (util::clean_start), parses the command line, loads the configuration,
// builds the test sandbox and dispatches to one mode. Returns the exit
// status: 0 after a run or -h, 101 after a fatal error (message on standard
// error).
int run(int argc, char** argv);

} // namespace app
