// The idle buttons: one button per kind of worker (peasants, minions,
// harvesters, summoners) that shows while the local player has idle units
// of its kind, with their number, and selects them one after the other on
// each click; and the strip that holds them, which also answers the two key
// commands that jump to the next idle worker and select all idle workers
// on screen.
#pragma once

#include <vector>

#include "game/panels/IconButton.h"
#include "gamedata/entities/ShellArchive.h"
#include "gui/GuiWindow.h"
#include "world/math/WorldIds.h"

struct SEntity;

inline constexpr char IDLEBUTTONS_WINDOW_LAYOUT[] = "Gui\\GameUi\\Idle_window.xml";
inline constexpr char IDLEBUTTON_LAYOUT[] = "Gui\\GameUi\\idle.xml";

// Which controller's units a button searches.
enum EIdleSearchList : LONG { IDLE_SEARCH_HARVEST = 0, IDLE_SEARCH_BUILD = 1, IDLE_SEARCH_MOVE = 2 };

class CIdleButton : public CIconButton {
 public:
  CIdleButton(LONG searchList, const char* name, const SEntityTypeRef& typeRef);
  ~CIdleButton() override;

  void OnClick(const SGuiMouseEvent& event) override;

  // The unit passes every test of an idle unit of this button's type.
  bool IsIdleUnit(const SEntity* unit) const;
  // The next idle unit of the vision player after the remembered one
  // (remembered in turn); none at the end of the list.
  SEntity* FindNext();
  // Every idle unit the walk finds from the start; the remembered unit
  // stays.
  std::vector<SEntity*> CollectIdle();
  LONG CountIdle();
  void SelectNext(bool add);
  void Update();

  LONG GetSearchList() const { return m_iSearchList; }
  const SEntityTypeRef& GetTypeRef() const { return m_TypeRef; }
  const EntityId& GetLastId() const { return m_LastId; }

 private:
  LONG m_iSearchList;
  EntityId m_LastId;
  SEntityTypeRef m_TypeRef;
};

class CIdleButtonsWindow : public CGuiWindow {
 public:
  CIdleButtonsWindow();
  ~CIdleButtonsWindow() override;

  bool HitTest(const SPoint& point) override;

  // The four buttons; a kind whose type the game data lacks gets none.
  void CreateButtons();
  void Update();
  // "cmd_FindNextIdleWorker" and "cmd_FindAllIdleWorker".
  void SelectNextIdle();
  void SelectAllIdle();

  const std::vector<CIdleButton*>& GetButtons() const { return m_Buttons; }
  const std::vector<EntityId>& GetIdleList() const { return m_IdleList; }
  const EntityId& GetNextIdleId() const { return m_NextIdleId; }

 private:
  void RebuildIdleList();

  EntityId m_NextIdleId;
  std::vector<EntityId> m_IdleList;
  std::vector<CIdleButton*> m_Buttons;
};

// The HUD's idle buttons window (null: none), through which the two key
// commands reach it.
CIdleButtonsWindow* GetIdleButtonsWindow();
