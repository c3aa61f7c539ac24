// What an observer chooses about the game he watches: whose vision he
// shares and whose view he takes (sent as game messages 36 and 38 from the
// local player, so that every peer and the replay apply them in the same
// frame), and the queries of the replay control.
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr BYTE kMessageTeamVision = 36;
inline constexpr BYTE kMessageObservePlayer = 38;
// The team byte of message 36 that means every team.
inline constexpr BYTE kEveryTeam = 255;

// Nothing unless the local player is an existing observer; nothing for the
// observers' team 27.
void SendTeamVision(LONG team, bool on);
// Nothing unless the local player is an existing observer; nothing for a
// player outside 0-27 or of the observers' team.
void SendObservePlayer(int player);
// False for team 27 (without reading the table) and for a team without
// existing players 0-11; else whether every such player gives his vision
// to the local vision id.
bool IsTeamVisionShared(LONG team);
// Whether the replay stands on its last frame or past it.
bool IsReplayAtEnd(DWORD totalFrames, DWORD currentFrame);

// The view variables the game start looks up and keeps: "gfx_FogShader"
// (the fog of war is drawn while it is not 0) and "g_GameSpeed". A missing
// console or variable keeps none.
void LookUpViewVariables();
// The kept "g_GameSpeed" variable's console index; 0 when none was found.
int GetGameSpeedVariable();
// For a local existing observer only: "gfx_FogShader" becomes "1" or "0".
void SetFogOfWar(bool on);
// Whether the kept "gfx_FogShader" is not 0 (false without one).
bool IsFogOfWarOn();
