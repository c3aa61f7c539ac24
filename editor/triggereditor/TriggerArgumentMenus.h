// The argument menus of trigger lines: one popup menu per menu block of
// the command catalogue, in the catalogue's order (a menu's number is its
// place, from 0). The dynamic ones are emptied and refilled from the open
// scenario and the trigger tree each time they open; the trigger, quest
// and objective menus page 30 values at a time. The scenario, the tree and
// the showing of a menu come in through the interfaces below, which the
// window side fills.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/containers/XxxLinkChain.h"
#include "editor/triggereditor/FpmMenu.h"

// The argument menus the catalogue's menu blocks fill.
class ITriggerArgumentMenus {
 public:
  virtual ~ITriggerArgumentMenus() = default;
  // The number of the new menu.
  virtual int CreateMenu(const std::string& name) = 0;
  virtual void AddEntry(int menu, const std::string& text, int command, double value) = 0;
};

// The trigger tree whose line is edited: its items depth first, each with
// its text and image, until the visitor answers false.
class ITriggerMenuTree {
 public:
  virtual ~ITriggerMenuTree() = default;
  virtual void VisitItems(const std::function<bool(const std::string& text, int image)>& visitor) = 0;
};

// What the open scenario and the game data offer the dynamic menus.
inline constexpr int kTriggerMenuStartLocations = 14;
class ITriggerMenuSources {
 public:
  virtual ~ITriggerMenuSources() = default;
  virtual std::vector<std::string> PlayerColourNames() = 0;
  virtual std::vector<std::string> MapNames() = 0;
  virtual std::vector<std::string> CameraNames() = 0;
  // slot 0 to 13.
  virtual bool IsStartLocationSet(int slot) = 0;
  // One group name a line feed.
  virtual std::string StartGroupNames() = 0;
};

// Shows a filled menu at a screen point: the chosen entry's command (0:
// none) and its text.
class ITriggerMenuTracker {
 public:
  virtual ~ITriggerMenuTracker() = default;
  virtual int Track(CFpmMenu& menu, int x, int y, std::string* chosenText) = 0;
};

inline constexpr int kTriggerMenuValueCommand = 1;
inline constexpr int kTriggerMenuDownCommand = 2;
inline constexpr int kTriggerMenuUpCommand = 3;
inline constexpr int kTriggerMenuPageSize = 30;
inline constexpr char kTriggerMenuDown[] = "DOWN";
inline constexpr char kTriggerMenuUp[] = "UP";

class TriggerArgumentMenus : public ITriggerArgumentMenus {
 public:
  TriggerArgumentMenus();
  ~TriggerArgumentMenus() override;
  TriggerArgumentMenus(const TriggerArgumentMenus&) = delete;
  TriggerArgumentMenus& operator=(const TriggerArgumentMenus&) = delete;

  int CreateMenu(const std::string& name) override;
  // Command 1 whatever the catalogue reader passes; nothing for a number
  // that names no menu.
  void AddEntry(int menu, const std::string& text, int command, double value) override;
  // The first menu of exactly that name, or -1.
  int FindMenu(const std::string& name);
  // Fills the menu when it is dynamic, shows it at (x, y), pages on "DOWN"
  // and "UP"; the chosen entry's text, or "" when nothing was chosen.
  std::string ShowMenu(int index, int x, int y, ITriggerMenuTree* tree);
  void DestroyMenus();

  // The dynamic filling alone, at the current page (ShowMenu's first step).
  void FillMenu(int index, ITriggerMenuTree* tree);
  CFpmMenu* GetMenu(int index);
  int GetCount() const { return m_Menus.GetCount(); }
  int GetPage() const { return m_Page; }
  void SetPage(int page) { m_Page = page; }
  // Null: no scenario (empty lists); null tracker: the menu's own modal
  // Track at the point.
  void SetSources(ITriggerMenuSources* sources) { m_pSources = sources; }
  void SetTracker(ITriggerMenuTracker* tracker) { m_pTracker = tracker; }
  void SetInstance(HINSTANCE instance) { m_hInstance = instance; }

  // The page size of a menu (-1 until it is first paged) and its last
  // choice.
  int GetPageSize(int index);
  int GetLastCommand(int index);
  std::string GetLastText(int index);

 private:
  struct SMenuState {
    int pageSize = -1;
    int lastCommand = 0;
    std::string lastText;
  };
  void FillPaged(CFpmMenu& menu, const SMenuState& state, ITriggerMenuTree* tree, int kind);

  CXxxLinkChain m_Menus;
  std::vector<SMenuState> m_States;
  int m_Page = 0;
  ITriggerMenuSources* m_pSources = nullptr;
  ITriggerMenuTracker* m_pTracker = nullptr;
  HINSTANCE m_hInstance = nullptr;
};

// The quoted name of a line: from its first double quote to the next,
// both included; empty without two.
std::string TriggerQuotedName(const std::string& text);
