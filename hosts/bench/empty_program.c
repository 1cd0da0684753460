/* The start-up benchmark's yardstick: a program that does nothing. */
int main(void) {
  return 0;
}
