/* launch [OPTION]... -- PROGRAM [ARG]...: sets up the process state that a
 * careless launcher leaves and then executes PROGRAM.
 *   -c FD   closes FD
 *   -i SIG  ignores SIG (INT, TERM, PIPE or CHLD)
 *   -b SIG  blocks SIG
 *   -p      makes standard output a pipe whose read end is closed already
 * Exit status 127 when anything fails, with the reason on standard error. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static void die(const char* what)
{
  perror(what);
  exit(127);
}

static int signal_number(const char* name)
{
  static const struct {
    const char* name;
    int number;
  } k_signals[] = {{"INT", SIGINT}, {"TERM", SIGTERM}, {"PIPE", SIGPIPE}, {"CHLD", SIGCHLD}};
  for (size_t i = 0; i < sizeof k_signals / sizeof k_signals[0]; ++i) {
    if (strcmp(name, k_signals[i].name) == 0) {
      return k_signals[i].number;
    }
  }
  fprintf(stderr, "launch: unknown signal %s\n", name);
  exit(127);
}

int main(int argc, char** argv)
{
  sigset_t blocked;
  sigemptyset(&blocked);
  int opt;
  while ((opt = getopt(argc, argv, "+c:i:b:p")) != -1) {
    if (opt == 'c') {
      close(atoi(optarg));
    } else if (opt == 'i') {
      if (signal(signal_number(optarg), SIG_IGN) == SIG_ERR) {
        die("signal");
      }
    } else if (opt == 'b') {
      sigaddset(&blocked, signal_number(optarg));
    } else if (opt == 'p') {
      int fds[2];
      if (pipe(fds) != 0 || close(fds[0]) != 0 || dup2(fds[1], STDOUT_FILENO) < 0 || close(fds[1]) != 0) {
        die("pipe");
      }
    } else {
      exit(127);
    }
  }
  if (optind >= argc) {
    fprintf(stderr, "launch: no program\n");
    exit(127);
  }
  if (sigprocmask(SIG_BLOCK, &blocked, NULL) != 0) {
    die("sigprocmask");
  }
  execvp(argv[optind], argv + optind);
  die(argv[optind]);
}
