// The player-setup block of a scenario: a chunk archive of its own, kept
// as bytes in the scenario's settings, that holds the player table's option
// bytes, the forces and, per player slot, the slot's set-up with the
// player's changes to entity types. Layout in docs/formats-saves.md.
#pragma once

#include <vector>

#include "core/containers/XxxString.h"
#include "gameserver/players/PlayerRecords.h"
#include "platform/win32/Win32Types.h"

class CChunkArchive;
class CRaceTable;
class CScenario;
class CTextTable;
struct SEntityType;

// Top-level ids of the block.
inline constexpr DWORD kPlayerSetupScenarioOption = 5;
inline constexpr DWORD kPlayerSetupFirstOption = 6;
inline constexpr DWORD kPlayerSetupSecondOption = 4;
inline constexpr DWORD kPlayerSetupForce = 7;
inline constexpr DWORD kPlayerSetupPlayer = 10;
// Player blocks a writer writes, and the most a reader takes.
inline constexpr int kPlayerSetupWrittenPlayers = 12;
inline constexpr int kPlayerSetupReadPlayers = 14;
// Reader flags: options, display names and slot types; forces and set-up;
// entity-type changes.
inline constexpr DWORD kPlayerSetupApplyNames = 1;
inline constexpr DWORD kPlayerSetupApplySetup = 2;
inline constexpr DWORD kPlayerSetupApplyTypes = 4;

// A force (team): its name and two (mode, value) pairs kept consistent:
// mode 0 forces value 0; mode 1 turns value 3 into 0; modes 2 and 3 turn
// value 0 into 3.
class CScenarioForce {
 public:
  CXxxString m_strName;

  void SetFirstMode(DWORD mode) {
    m_adwMode[0] = mode;
    Apply(0);
  }
  void SetFirstValue(DWORD value) {
    m_adwValue[0] = value;
    Apply(0);
  }
  void SetSecondMode(DWORD mode) {
    m_adwMode[1] = mode;
    Apply(1);
  }
  void SetSecondValue(DWORD value) {
    m_adwValue[1] = value;
    Apply(1);
  }
  void SetPlainValue(DWORD value) { m_dwPlain = value; }
  DWORD GetFirstMode() const { return m_adwMode[0]; }
  DWORD GetFirstValue() const { return m_adwValue[0]; }
  DWORD GetSecondMode() const { return m_adwMode[1]; }
  DWORD GetSecondValue() const { return m_adwValue[1]; }
  DWORD GetPlainValue() const { return m_dwPlain; }
  bool operator==(const CScenarioForce& other) const;

 private:
  void Apply(int pair);

  DWORD m_adwMode[2] = {0, 0};
  DWORD m_adwValue[2] = {0, 0};
  DWORD m_dwPlain = 0;
};

// The OnBuild controller's taking of an extra amount of a type change: the
// player, his own copy of the type whose unique id is 87 (null when his
// table has none) and the amount.
using PFN_SETUPEXTRAAMOUNT = void (*)(SPlayerRecord& record, SEntityType* pType, float fAmount);
inline constexpr DWORD kSetupExtraAmountType = 87;

// What the block is written from and read into: the player records of the
// slots (at least 14 consecutive records), the table's two option bytes and
// the force list (never empty: a fresh table holds one default force).
struct SPlayerSetupTable {
  explicit SPlayerSetupTable(SPlayerRecord* pRecords);

  SPlayerRecord* pRecords;
  BYTE ucFirstOption = 0;
  BYTE ucSecondOption = 1;
  std::vector<CScenarioForce> forces;
  // The game data's tables the set-up refers to; none: race ids and colour
  // indexes are taken as they are stored (no race is found, no colour is
  // refused).
  const CRaceTable* pRaces = nullptr;
  int iColorCount = -1;
  // Default slot names "Player.<n>.Name"; none: the name stays empty.
  const CTextTable* pTexts = nullptr;
  // The linked-record table: whether a record of that id exists; none: no
  // linked record is ever found.
  bool (*pfnFindLinked)(DWORD dwId) = nullptr;
  // The game's action-chain texts by index (null when there is none); none:
  // no disabled actions are marked.
  const char* (*pfnChainText)(LONG iIndex) = nullptr;
  // Takes the extra amounts of the type changes; none: they are read and
  // dropped.
  PFN_SETUPEXTRAAMOUNT pfnExtraAmount = nullptr;

  // Empties the force list down to a fresh default force and resets the
  // option bytes.
  void ResetForces();
  // The slot's set-up applied a slot type: the slot's default name unless
  // the type is a computer player's, the AI script and its parameters
  // reset where the type has none, a campaign computer gets race 0 when it
  // has none, every slot the first force when it has none; type 4 resets
  // the whole set-up.
  void ApplySetupType(SPlayerRecord& record, DWORD dwType) const;
};

// Writes the block (header, 5, 6, 4, the forces, 12 player blocks) into
// the bytes.
std::vector<BYTE> WritePlayerSetup(const CScenario* pScenario, const SPlayerSetupTable& table, BYTE ucScenarioOption);
// Reads a block (flags above; id 5 goes into *pScenarioOption whenever one
// is given). 0, or the code of a damaged block: 0x80048811 for bytes that
// are no chunk archive or hold a malformed item, 0x80048001 for a block
// cut short. What was read before the damage stays applied. With piSlotCount
// the player slots of types 2, 3, 6 and 7 are counted into it (the flags
// must read names or set-up); it is set only when the block reads whole.
DWORD ReadPlayerSetup(BYTE* pScenarioOption, const void* pData, DWORD dwSize, SPlayerSetupTable& table, DWORD dwFlags,
                      int* piSlotCount = nullptr);

// The pieces, for the editor and the tests.
void WriteForceRecord(CChunkArchive& ar, const CScenarioForce& force);
void ReadForceRecord(CChunkArchive& ar, CScenarioForce& force);
void WritePlayerRecord(CChunkArchive& ar, const SPlayerSetupTable& table, const SPlayerRecord& record);
// Reads one player block; counts the slot in *piCounter when its type is
// 2, 3, 6 or 7.
void ReadPlayerRecord(CChunkArchive& ar, SPlayerSetupTable& table, SPlayerRecord& record, DWORD dwFlags,
                      int* piCounter);
// Reads the changes of one entity type into the player's table of `count`
// types (count + 1 records); an extra amount goes to the hook.
void ReadTypeChanges(CChunkArchive& ar, SPlayerRecord& record, SEntityType* pTypes, WORD wCount,
                     PFN_SETUPEXTRAAMOUNT pfnExtraAmount = nullptr);
// Marks the weapons that the finish chains of the player's switched-off
// productions name: for every type of his own table of cType 8 whose
// availability state is 2 and whose OnProduceShell has a finish chain, the
// chain's text is parsed; a weapon it names (kind 10079 inside kind 10070)
// gets kWeaponDisabledByScenario in the player's own copy of the weapon.
void MarkDisabledActions(const SPlayerSetupTable& table, SPlayerRecord& record);
// The flag a marked weapon gets.
inline constexpr DWORD kWeaponDisabledByScenario = 0x100;
// Parses one action-chain text with the marking rules above (for the
// tests); false for a text that ends early or does not read as elements.
bool MarkActionsOfChainText(SPlayerRecord& record, const char* pszText);

// Whether the player's copy differs from the game's type in a value the
// block carries.
bool TypeDiffersFromDefault(const SPlayerRecord& record, int index, const SEntityType& type,
                            const SEntityType& gameType);
// The editor's reset: with bResetForces the force list goes back to one
// fresh force and the option bytes to 0 and 1; every one of the 14 slots
// gets a fresh set-up (with bResetTypes, a slot whose type was not 4
// becomes a human slot); with a source table (the game's types, count + 1
// records) each slot's own table takes the source's values from index 3 on.
void ResetPlayerSetup(SPlayerSetupTable& table, const SEntityType* pSource, WORD wSourceCount, bool bResetForces,
                      bool bResetTypes);
// Copies the carried values of the source into the player's copy.
void CopyTypeChanges(SPlayerRecord& record, int index, SEntityType& type, const SEntityType& source,
                     DWORD dwSourceState);
