// Vorna_Trainer: the memory trainer beside a running game (docs/trainer.md).
#include "trainer/TrainerProgram.h"

int main(int argc, char** argv) { return RunTrainer(argc, argv); }
