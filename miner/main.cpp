// lodeminer: mines a dataset against a class list and prints one rule per class after the first.
// With a dataset on the command line it writes the result alone; without one it runs the dialogue.

#include "miner/cli/lodeminer.h"

int main(int argc, char** argv) { return ARL::lodeminer_main(argc, argv); }
