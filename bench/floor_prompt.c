/* The floor SKAMP's start-up is set against: a C program that prints a prompt on standard
   output and blocks in read() on standard input, and nothing else. */
#include <unistd.h>

int main(void) {
  static const char prompt[] = "Press [ENTER] to continue...";
  char key;
  if (write(STDOUT_FILENO, prompt, sizeof prompt - 1) < 0) return 1;
  return read(STDIN_FILENO, &key, 1) < 0;
}
