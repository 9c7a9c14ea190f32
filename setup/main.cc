// The set-up program: asks the sysop about the board and writes SKAMP.CFG and the batch file.
#include <cstdio>

int main() {
  std::fputs("setup: the dialogue is not built yet\n", stderr);
  return 1;
}
