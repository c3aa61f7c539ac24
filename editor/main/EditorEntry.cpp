// The scenario editor's entry.
#include "editor/shell/EditorMain.h"

int main(int argc, char** argv) { return EditorMain(argc, argv); }
