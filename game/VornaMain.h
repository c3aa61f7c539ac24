#pragma once

// The game's start-up sequence. Returns the program's exit status.
int VornaMain(int argc, char** argv);

inline constexpr const char* VORNA_PRODUCT_NAME = "Vorna";
