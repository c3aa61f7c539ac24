// The trainer file: while a game of this machine alone runs, the game tells
// the memory trainer (Vorna_Trainer) where the local player's six values
// are, in "$XDG_RUNTIME_DIR/vorna-trainer-<pid>" (docs/formats.md). The file
// is private (mode 0600, created exclusively under a temporary name with no
// symbolic link followed, then renamed into place) and lives only in the
// user's private runtime folder: a folder that fails the checks means no
// file, logged once. It is withdrawn when the game ends, when a network game
// starts and when the program ends.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

// Publishes the file for the local player's record (g_ucLocalPlayerSlot).
// True when the file is in place (a second publish rewrites it).
bool PublishTrainerFile();
// Removes the file when this process published it; nothing otherwise.
void WithdrawTrainerFile();
// The published file's path, or empty while none is published.
std::string TrainerFilePath();
// The text the file holds for a slot's record (bounded slot 0 to 11) and
// the given executable path.
std::string TrainerFileText(DWORD processId, const std::string& executable, int slot);
// The game's side of a started or ended game: a local game publishes, a
// network game withdraws.
void NoteTrainerGameStarted(bool multiplayer);
