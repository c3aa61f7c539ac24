// The scenario a command line names: the editor's own at start-up, or one a
// second start hands over.
#pragma once

#include <cstddef>
#include <string>

// The path of the first ".scn" in the text (length bytes; no terminator
// needed): when a double quote follows it, the text from the double quote
// before it; otherwise from just after the blank before it (or the start);
// never from before a zero byte.
// False when the text holds no ".scn".
bool EditorCommandLinePath(const char* text, std::size_t length, std::string* path);

// Opens the scenario the command line names (EditorOpenScenario, or the
// opener a test installs). True when it names none (the start-up action
// runs), false when a path was found.
bool EditorOpenCommandLine(const char* text, std::size_t length);
using PFNEDITOROPENPATH = int (*)(void* context, const char* path);
void SetEditorCommandLineOpener(PFNEDITOROPENPATH opener, void* context);
