// The player slots as the players page edits them, without any window: the
// record the pages of the players sheet share (the 14 slot set-ups read
// from the scenario's player-setup block, the forces, the race and colour
// names, the scenario's two switches), the type cell's mapping, the
// relation steps, which cells open and what they offer, and every edit with
// its questions. The page (PlayersPage.h) shows this state and hands the
// user's edits to it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gameserver/players/PlayerRecords.h"
#include "platform/win32/Win32Gdi.h"
#include "platform/win32/Win32Types.h"
#include "world/scenario/PlayerSetup.h"
#include "world/scenario/Scenario.h"

class CEditorDocument;
class CTextTable;

inline constexpr int kPlayerSheetSlots = 14;
// Slots 12 and 13 are the two neutral players and are never listed.
inline constexpr int kPlayerSheetShownSlots = 12;
inline constexpr LONG kPlayerRaceSelectable = -1;
inline constexpr LONG kPlayerRaceRandom = -2;
inline constexpr LONG kPlayerColorSelectable = -1;
inline constexpr LONG kPlayerLevelNone = -1;
inline constexpr LONG kPlayerLevelCustom = -2;

// The values of the "type" cell's list.
enum EPlayerTypeChoice : int {
  kPlayerChoiceNone = 0,
  kPlayerChoiceSelectable = 1,
  kPlayerChoiceUserOnly = 2,
  kPlayerChoiceSelectableAi = 3,
  kPlayerChoiceEasyAi = 4,
  kPlayerChoiceMediumAi = 5,
  kPlayerChoiceHardAi = 6,
  kPlayerChoiceVeryHardAi = 7,
  kPlayerChoiceCustomAi = 8,
  kPlayerChoiceTriggeredAi = 9,
};
inline constexpr int kPlayerChoiceCount = 10;

// The grid's columns.
enum EPlayerColumn : int {
  kPlayerColumnName = 0,
  kPlayerColumnRace = 1,
  kPlayerColumnType = 2,
  kPlayerColumnColor = 3,
  kPlayerColumnStart = 4,
  kPlayerColumnMustFill = 5,
  kPlayerColumnEndStatistics = 6,
  kPlayerColumnIcon = 7,
};
inline constexpr int kPlayerColumnCount = 8;
inline constexpr const char* kPlayerColumnTitles[kPlayerColumnCount] = {
    "player", "race", "type", "color", "start location", "must fill", "end statistics", "end statistics icon"};
inline constexpr int kPlayerColumnWidths[kPlayerColumnCount] = {160, 80, 90, 105, 70, 50, 75, 310};

inline constexpr COLORREF kPlayerCellGrey = 0x808080;
inline constexpr char kPlayerIconDefaultText[] = "Default";
inline constexpr char kPlayerCustomModeQuestion[] = "Editable only in custom mode. Change to custom mode?";
inline constexpr char kPlayerRevertQuestion[] = "Revert your changes to the automatic generated settings?";
inline constexpr char kPlayerForceQuestionStart[] = "Apply to all players in Force: ";

// The type cell of a slot kind and computer level, and back: a choice gives
// the kind and level it sets ("Custom AI": kind 3, level -2).
int PlayerTypeChoice(DWORD kind, LONG level);
const char* PlayerTypeText(int choice);
// False for a value outside the list.
bool PlayerChoiceKind(int choice, DWORD* kind, LONG* level);

// The relation values 0 none, 1 low, 2 high: the step of a click, the text
// and the picture of the relation icons (image (v + 2) mod 3). A value
// outside 0-2 (from a scenario) steps to none and shows as "None".
DWORD NextStartRelation(DWORD value);
const char* StartRelationText(DWORD value);
int StartRelationImage(DWORD value);
// The automatic relation of two start locations on one map: the distance
// in map widths across and map heights down below 0.5 is high (2), below
// 0.7 low (1), else none.
LONG StartRelationValue(const SStartLocation& a, const SStartLocation& b, LONG mapWidth, LONG mapHeight);

// A colour swatch: the game data's colour 0x00RRGGBB as a COLORREF.
COLORREF PlayerSwatchColour(DWORD rgb);

struct SPlayerSheetColour {
  std::string name;
  DWORD rgb = 0;
};

// The record the sheet's pages share. The slots are working copies of the
// scenario's set-up: the document changes only when the opener applies the
// record after OK.
class CPlayerSheetData {
 public:
  CPlayerSheetData();
  CPlayerSheetData(const CPlayerSheetData&) = delete;
  CPlayerSheetData& operator=(const CPlayerSheetData&) = delete;

  SPlayerRecord& Slot(int slot) { return m_pRecords[slot]; }
  const SPlayerRecord& Slot(int slot) const { return m_pRecords[slot]; }
  SPlayerSetup& Setup(int slot) { return m_pRecords[slot].setup; }
  const SPlayerSetup& Setup(int slot) const { return m_pRecords[slot].setup; }
  SPlayerSetupTable& Table() { return m_Table; }
  const SPlayerSetupTable& Table() const { return m_Table; }

  // Reads a player-setup block (empty: a fresh table): the slots, the
  // forces and the option bytes. A damaged block gives its read code and
  // leaves a fresh table.
  DWORD Read(const std::vector<BYTE>& block);
  // The scenario's option byte of the read block (the custom start
  // location relations flag); 0 for an empty or damaged block.
  BYTE BlockOption() const { return m_ucBlockOption; }
  // The block of the present state, keeping the entity-type changes the
  // read block carried for each slot.
  std::vector<BYTE> Write() const;
  // Whether the slots, forces or flags differ from the state at the last
  // Read (or MarkUnchanged).
  bool Changed() const;
  void MarkUnchanged();

  // The automatic relations of every slot 0-11 from the start locations.
  void ComputeRelations();

  std::vector<std::string> m_Races;
  std::vector<SPlayerSheetColour> m_Colours;
  const CTextTable* m_pTexts = nullptr;
  bool m_bUseScenarioSettings = true;
  bool m_bCustomRelations = false;
  SStartLocation m_aStarts[kPlayerSheetSlots] = {};
  // The size of a map by id, in cells; false when there is no such map.
  std::function<bool(DWORD mapId, LONG* width, LONG* height)> m_MapSize;

 private:
  std::unique_ptr<SPlayerRecord[]> m_pRecords;
  SPlayerSetupTable m_Table;
  // Per slot the raw entity-type change items of the read block.
  std::vector<std::vector<BYTE>> m_TypeChanges;
  std::vector<BYTE> m_Baseline;
  bool m_bBaselineCustom = false;
  BYTE m_ucBlockOption = 0;
};

// Fills the record from the document and the game data; applies it back
// (the block, the custom relations flag and the player table read from the
// new block) only when it changed. Apply answers whether it changed.
DWORD FillPlayerSheetData(CPlayerSheetData& data, const CEditorDocument& document);
bool ApplyPlayerSheetData(const CPlayerSheetData& data, CEditorDocument& document);

// The questions and the dialogs the page's edits need.
class IPlayerPageUser {
 public:
  virtual ~IPlayerPageUser() = default;
  // A Yes/No question: true for Yes.
  virtual bool Ask(const std::string& question) = 0;
  // The AI difficulty dialog on the slot's computer settings: true for OK
  // (the dialog wrote the settings).
  virtual bool EditAiDifficulty(SPlayerSetup& setup) = 0;
  // The item selection dialog in icon mode with "Default" for none: true
  // for OK with the chosen icon's id (0: "Default").
  virtual bool ChooseIcon(DWORD current, DWORD* chosen) = 0;
  // An icon's name; empty when unknown.
  virtual std::string IconName(DWORD id) = 0;
  // A slot's name changed (the tech tree page follows).
  virtual void SlotRenamed(int /*slot*/, const std::string& /*name*/) {}
};

// The page's edits on the record.
class CPlayerSlotEditor {
 public:
  CPlayerSlotEditor(CPlayerSheetData& data, IPlayerPageUser& user);

  // ---- The grid.
  std::string CellText(int slot, int column) const;
  // Grey (cannot be edited now) or normal.
  bool CellGreyed(int slot, int column) const;
  // Whether the cell opens at all.
  bool CanEdit(int slot, int column) const;
  // The choices of a list cell as (text, value), in order; empty for the
  // name and icon cells.
  std::vector<std::pair<std::string, int>> Choices(int slot, int column) const;
  // The value a cell shows (its list value); the name and icon have none.
  int CellValue(int slot, int column) const;
  // A list cell's edit ended with a value of its list (a value the cell
  // does not offer changes nothing); false when nothing changed (also for
  // a cancelled "Custom AI").
  bool EndListEdit(int slot, int column, int value);
  // The name typed into the "player" cell, stored as typed (cut at the
  // record's length, with a logged line).
  bool EndNameEdit(int slot, const std::string& text);
  // The icon cell: the item selection dialog; false on Cancel.
  bool EditIcon(int slot);

  // ---- The relation list.
  // A click on the icon of another slot's row while `selected` is the
  // list's slot: false when nothing changed.
  bool ClickRelation(int selected, int other);
  // The custom box clicked while checked: false when it stays checked.
  bool UncheckCustom();
  bool CustomChecked() const { return m_Data.m_bCustomRelations; }

  // ---- The two check boxes below the grid and the sheet's buttons.
  bool FlagsEnabled() const { return m_Data.m_bUseScenarioSettings; }
  bool HandicapChange() const { return m_Data.Table().ucFirstOption != 0; }
  bool TeamChange() const { return m_Data.Table().ucSecondOption != 0; }
  // The sheet's "Reset" on this page, after the user confirmed.
  void Reset();
  // OK: the boxes' states (a disabled box counts as unchecked).
  void Apply(bool customChecked, bool handicapChecked, bool teamChecked);

  // The Part's slot setters: the slot kind with resetting and must fill.
  void SetSlotKind(int slot, DWORD kind, bool reset);
  void SetMustFill(int slot, bool on, bool reset);

 private:
  std::string DefaultName(int slot) const;
  int ForceMembers(LONG force) const;

  CPlayerSheetData& m_Data;
  IPlayerPageUser& m_User;
};
