#ifndef HANG_BOUND_H
#define HANG_BOUND_H
// How long a test waits for what must come (a transfer's end, a server's
// answer, a thread's turn): a bound against hangs, never a measure of speed.
// A loaded machine starves a test, its servers and its program for a minute
// and more, so the bound is minutes; a passing test never waits it out.
static const double ts_hang_seconds = 120;

#endif
