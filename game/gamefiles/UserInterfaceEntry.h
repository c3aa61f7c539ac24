// The saved game's entry "UserInterface.bin": the quests and objectives
// shown to the player, the in-game message list's text, the shown map and
// the camera, the in-game animations already played and, for the saving
// machine's local player, the selection with its control and super groups.
// Little-endian, without padding or header (docs/formats.md). The reader
// takes every count and index as it must be before anything is applied.
#pragma once

#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

inline constexpr int kUiEntryGroupSize = 15;
inline constexpr int kUiEntryGroupCount = 10;
inline constexpr int kUiEntrySuperGroupCount = 4;
// The bytes of one saved entity id and of one saved group.
inline constexpr DWORD kUiEntryIdBytes = 8;
inline constexpr DWORD kUiEntryGroupBytes = 4 + kUiEntryGroupSize * kUiEntryIdBytes;

// An entity id as the entry stores it (no remapping here).
struct SUiEntryId {
  BYTE ucKind = 0;
  BYTE ucSpare = 0;
  WORD wSlot = 0;
  DWORD dwUnique = 0;
  bool operator==(const SUiEntryId&) const = default;
};

struct SUiEntryGroup {
  LONG iCount = 0;
  SUiEntryId aIds[kUiEntryGroupSize];
  bool operator==(const SUiEntryGroup&) const = default;
};

struct SUiEntryObjective {
  std::string strKey, strText;
  LONG iState = 0;
  bool operator==(const SUiEntryObjective&) const = default;
};

struct SUiEntryQuest {
  std::string strKey, strTitle, strDescription;
  LONG iState = 0;
  LONG iType = 0;
  std::vector<SUiEntryObjective> objectives;
  bool operator==(const SUiEntryQuest&) const = default;
};

struct SUiEntryCommander {
  LONG iCurrent = 0;
  SUiEntryGroup selection;
  SUiEntryGroup setAside;
  std::vector<SUiEntryId> activeList;
  SUiEntryGroup groups[kUiEntryGroupCount];
  std::vector<LONG> superGroups[kUiEntrySuperGroupCount];
  LONG iActiveSuperGroup = -1;
  // As stored: 1 when a super group was active (written from the index).
  BYTE ucSuperGroupActive = 0;
  bool operator==(const SUiEntryCommander&) const = default;
};

struct SUiEntry {
  std::vector<SUiEntryQuest> quests;
  std::string strMessages;
  LONG iMapId = 0;
  float fCameraX = 0;
  float fCameraZ = 0;
  std::vector<std::string> animations;
  BYTE ucPlayerId = 0;
  // Read only when the stored player id is the loading machine's.
  bool bHasCommander = false;
  SUiEntryCommander commander;
};

std::vector<BYTE> XxxWriteUiEntry(const SUiEntry& entry);
// Reads the bytes for the local player id: 0; 0x80048005 when they end
// early; 0x80048811 for a count or index out of its range (a group above
// 15, the current entry past the selection, a super-group entry outside
// 0-9, an active super group outside -1 to 3, a list longer than the bytes
// left). On a failure `entry` is left as it was.
DWORD XxxReadUiEntry(const BYTE* data, DWORD size, BYTE localPlayerId, SUiEntry& entry);
// Adds each stored animation name to the played list unless the list holds
// it already (exact compare).
void XxxMergePlayedAnimations(std::vector<std::string>& played, const std::vector<std::string>& stored);
