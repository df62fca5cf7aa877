#pragma once

namespace util {

// Undoes the process state that a launcher may hand down and that would
// break the daemon; called first thing, while the process has one thread.
// - Each of descriptors 0, 1 and 2 that is closed is opened on /dev/null
//   (read and write, inheritable), under its own number, so that no file or
//   pipe the daemon opens later takes a standard stream's number. Where
//   /dev/null cannot be opened the descriptor stays closed.
// - SIGPIPE is ignored: a write to a pipe without a reader fails with EPIPE
//   instead of ending the daemon (see println).
// - SIGCHLD gets its default action, without which no child's exit could be
//   collected.
// - The signal mask is emptied, so that SIGINT and SIGTERM reach the daemon.
// Children still start with every signal at its default action and an
// empty mask (see spawn_bash in util/process.hpp).
void clean_start();

} // namespace util
