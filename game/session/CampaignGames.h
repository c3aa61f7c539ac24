// The one-click game a profile remembers (its single-player start
// parameters), the names of the game modes and the files of a movie. The
// preset-game operations work on the session g_GameControl.
#pragma once

#include <string>

#include "platform/win32/Win32Types.h"

class GameModeParams;

// A movie's files for its name (any extension of the name is dropped): the
// video "<install folder><name>.ork", the sound "Sound\Movie\<name>.ogg"
// and the subtitles ".\Movie\<name>.sub".
struct SMoviePaths {
  std::string video;
  std::string sound;
  std::string subtitles;
};
SMoviePaths GetMoviePaths(const char* pszMovie);

// "GameMode.NewGame.Name", "GameMode.SavedGame.Name" or
// "GameMode.Replay.Name" looked up in the program's texts; any other mode
// the empty text.
std::string GetGameModeName(int iGameMode);

// Set, of versions that are both known, written by a version this program
// reads and asking for no later version than this one.
bool IsPresetGameUsable(const GameModeParams& params);
// Whether the remembered game can be started again: its file is there and
// reads, or its campaign has the stage. Never fails on a core exception.
bool CanStartPresetGame(const GameModeParams& params);
// Creates the remembered game: a catalogue campaign's stage through
// CreateCampaignGame, anything else through CreateGame (a custom game then
// takes the twelve stored player records and the local player).
DWORD CreatePresetGame(GameModeParams& params);
// The entry's name and tool tip.
std::string GetPresetGameText(const GameModeParams& params);
std::string GetPresetGameSubtext(const GameModeParams& params);
