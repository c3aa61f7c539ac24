// What the HUD makes of the messages of the game server, the network and
// the quests: notice lines at map places, chat lines, centre texts, map
// signals, sounds and selection changes. GameUI reads the three sources
// once per pass (GameUI::UpdateHud, UpdateNotices, UpdateQuestNotices);
// the helpers below are the rules they apply.
#pragma once

#include <string>
#include <vector>

#include "game/interface/QuestControl.h"
#include "game/interface/UiMessages.h"
#include "platform/win32/Win32Types.h"

class CGameMessageBox;
class GameUI;

namespace ui {

// "\b" + "FF" + the colour's red, green and blue as upper-case hex digits.
void ColorEscape(std::string* out, DWORD colour);
// The colour escape of a player's colour (white for no player).
std::string PlayerColorEscape(int player);
// A text from another player without its control characters (every byte
// below 0x20, the colour mark included), so that it cannot forge the
// game's own colours and lines.
std::string StripControlCharacters(const char* text);

// Whether the receiver takes a chat line of the sender to the recipient.
bool ReceivesChat(int sender, int receiver, int recipient);
// The name of a chat recipient in a chat line.
std::string NetRecipientName(int recipient);

// The game-server message kinds the HUD subscribes to, in their order, and
// the network notice kinds.
inline constexpr BYTE kHudServerKinds[] = {0, 7, 1, 5, 6, 11, 15, 9, 13, 20, 8, 26, 27, 28, 29, 30, 38, 40, 42};
inline constexpr DWORD kHudNetKinds[] = {1, 2, 3, 0, 4, 5, 9, 6, 10, 11, 15, 16};

// The notice keys of the resource warnings and their parameters.
inline constexpr WORD kNoticeKeyResources = 28;
inline constexpr WORD kNoticeRadiusMap = 9999;
inline constexpr DWORD kNoticeResourcesMs = 45000;
inline constexpr DWORD kNoticeShortMs = 15000;

// The sound events of the quest headers.
inline constexpr DWORD kSoundQuestNew = 75882201;
inline constexpr DWORD kSoundQuestComplete = 6612110;
inline constexpr DWORD kSoundQuestFailed = 6612115;

// The sounds the notices ask for, recorded in order ("event 75882201",
// "upgrade", "research", "levelup", "ready", "resource 0", "depleted 1",
// "food", "repair 2", "attacked"); each also goes to the game's sound
// events, which decide what is heard.
std::vector<std::string>& HudSoundLog();

// The interface reads a saved game's state (no quest notices meanwhile).
void SetInterfaceRestoring(bool restoring);
bool IsInterfaceRestoring();

// One quest event as the HUD shows it.
void HandleQuestEvent(GameUI& ui, QuestControl& quests, const QuestControl::Event& event);

// The saving box of another player's save (null when none is shown).
CGameMessageBox* GetNetSavingBox();
// The start and end times of the game the network announced.
const SYSTEMTIME& GetGameStartTime();
const SYSTEMTIME& GetGameEndTime();

}  // namespace ui
