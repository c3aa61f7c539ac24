// The players' debug panels: text pages of the debug centre that show each
// listed player's resource, count and army history, build order, and the
// message listener that records the build orders.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/thinkers/MessageControl.h"
#include "files/DebugCentre.h"
#include "platform/win32/Win32Types.h"

struct SEntityType;
class PlayerStatistics;

// The lines a panel text shows.
using CPanelLines = std::vector<std::string>;

// Slots 0 to 14 whose flags have 0x4 and neither 0x100 nor 0x400, and whose
// kind is neither 12 nor 13.
bool IsPanelListedPlayer(int slot);
// The statistics the panels read for a slot: the player's own, or the
// shared one for a player whose own is closed; null without one.
PlayerStatistics* GetPanelStatistics(int slot);

// "Minute:" and ten marks, half a minute per record from the first shown.
std::string PanelMinuteLine(size_t firstRecord);
// The tables of every listed player, each over its last 10 records.
void AppendResourceHistoryTable(CPanelLines& lines, int set, const char* heading);
void AppendCountHistoryTable(CPanelLines& lines, int series, const char* heading);
void AppendArmyTable(CPanelLines& lines);
// The build order of the slot, with the sums of units, buildings and
// researches.
void AppendBuildOrderText(CPanelLines& lines, int slot);
// The slot's units (kind 1) or buildings (kind 2) by type, from the
// player's per-type counters: produced (the third counter), killed by the
// player and lost, for every type with any of them, then their sums.
void AppendEntitiesByTypeText(CPanelLines& lines, int slot, BYTE kind);
// A research whose finishing action is the morph of the entity.
bool IsMorphResearch(const SEntityType* type);
// The type as the local player has it: the type itself when it is null or
// the marker value 1, or when the local slot holds no player or has no copy
// of it; else the local player's copy of the type.
const SEntityType* GetLocalRaceType(const SEntityType* type);

class CommandControl;

// The map control's panel: the map cell under the mouse.
class GSMapInfoPanel : public CDebugNode {
 public:
  explicit GSMapInfoPanel(CDebugNode* parent);
  ~GSMapInfoPanel() override;
  void Update() override;
  CDebugTextElement* GetInfo() const { return m_pInfo.get(); }
  CDebugElement* GetRange() const { return m_pRange.get(); }
  CDebugTextElement* GetTextureMap() const { return m_pTextureMap.get(); }

 private:
  std::unique_ptr<CDebugTextElement> m_pInfo;
  std::unique_ptr<CDebugElement> m_pRange;
  std::unique_ptr<CDebugTextElement> m_pTextureMap;
};

// The command control's panel: its thinkers by state and its commands by
// type, while the followed entity has command data.
class CommandDebugPanel : public CDebugNode {
 public:
  CommandDebugPanel(const char* name, CDebugNode* parent, CommandControl* control);
  ~CommandDebugPanel() override;
  void Update() override;
  CDebugTextElement* GetInfo() const { return m_pInfo.get(); }

 private:
  CommandControl* m_pControl;
  std::unique_ptr<CDebugTextElement> m_pInfo;
};

class PlayerStatsPanel : public CDebugNode {
 public:
  enum EKind { kUnitsByType, kBuildingsByType, kBuildOrder };
  PlayerStatsPanel(const char* name, CDebugNode* parent, EKind kind);
  ~PlayerStatsPanel() override;
  // Element "PlayerN" on: the text of slot N - 1.
  void Update() override;
  CDebugTextElement* GetText(int n) const { return n >= 1 && n <= 8 ? m_apTexts[n - 1].get() : nullptr; }

 private:
  EKind m_eKind;
  std::unique_ptr<CDebugTextElement> m_apTexts[8];
};

class PlayersInfoPanel : public CDebugNode {
 public:
  static constexpr int kTextCount = 9;
  PlayersInfoPanel(const char* name, CDebugNode* parent);
  ~PlayersInfoPanel() override;
  void Update() override;
  // By name ("Info", "CurrentResources", ... "Army").
  CDebugTextElement* GetText(const char* name) const;
  PlayerStatsPanel* GetSubPanel(int kind) const { return kind >= 0 && kind < 3 ? m_apPanels[kind].get() : nullptr; }

 private:
  std::unique_ptr<CDebugTextElement> m_apTexts[kTextCount];
  std::unique_ptr<PlayerStatsPanel> m_apPanels[3];
};

// What a trigger location object shows on its debug page: its dump and
// its drawing.
class ITriggerLocationDebug {
 public:
  virtual ~ITriggerLocationDebug() = default;
  virtual void Dump(std::string& text) const = 0;
  virtual void ClearDrawing() = 0;
};

// The page of one trigger location object: "Info" (on from the start)
// shows its dump, "Location" off clears its drawing.
class TriggerInfoPanel : public CDebugNode {
 public:
  // The dump is cut at this many characters.
  static constexpr size_t kDumpLimit = 100000;
  TriggerInfoPanel(const char* name, CDebugNode* parent, ITriggerLocationDebug* location);
  ~TriggerInfoPanel() override;
  void Update() override;
  CDebugTextElement* GetInfo() const { return m_pInfo.get(); }
  CDebugElement* GetLocation() const { return m_pLocation.get(); }

 private:
  ITriggerLocationDebug* m_pObject;
  std::unique_ptr<CDebugTextElement> m_pInfo;
  std::unique_ptr<CDebugElement> m_pLocation;
};

// Records what players build and research: listens to the game server's
// hub for kinds 15 and 20.
class GSPlayerMessageControl : public CMessageControl {
 public:
  static constexpr BYTE kKindBuilt = 15;
  static constexpr BYTE kKindResearched = 20;
  explicit GSPlayerMessageControl(CMessageControl* hub);
  ~GSPlayerMessageControl();
  // Takes every queued message into the owners' build orders.
  void Drain();

 private:
  CMessageControl* m_pHub;
};
