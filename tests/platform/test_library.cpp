// A tiny library for the shared-library tests.
extern "C" __attribute__((visibility("default"))) int qrvTestTwice(int x) { return 2 * x; }
