/*
 * Builds, fills and shows the popup menus that offer values for a word of a trigger line.
 * CreateMenu appends a menu to the chain and a state record to a parallel vector, so one index
 * serves both. ShowMenu loops: FillMenu rebuilds a dynamic menu, the tracker shows it, and a DOWN
 * or UP choice moves the page and goes round again. The trigger, quest and objective menus go
 * through FillPaged, which walks the tree and lets Qualifies pick the items. All menus share one
 * page number, so ShowMenu sets it back to 0 before it returns.
 */
#include "editor/triggereditor/TriggerArgumentMenus.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "editor/triggereditor/TriggerText.h"

namespace {

enum EPagedKind { kPagedTriggers, kPagedQuests, kPagedObjectives };

std::string Upper(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // 8-bit letters above 127 have where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool SameNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Whether the paged menu lists the item; *name (when not null) gets its
// quoted name. The name is only copied for the entries a page shows.
bool Qualifies(const std::string& text, int image, int kind, std::string* name) {
  // Triggers are told by their tree image, disabled ones included; quests and objectives have no
  // image test and are told by the command word in their text.
  if (kind == kPagedTriggers) {
    if (image != kTriggerImageTrigger && image != kTriggerImageDisabledTrigger) return false;
  } else if (text.find(kind == kPagedQuests ? "CreateQuest" : "AddObjective") == std::string::npos) {
    return false;
  }
  const size_t first = text.find('"');
  if (first == std::string::npos) return false;
  const size_t second = text.find('"', first + 1);
  if (second == std::string::npos) return false;
  // A view into text with both quotes included, so testing an entry that will not be shown copies
  // nothing.
  const std::string_view quoted(text.data() + first, second - first + 1);
  // An item that still has its placeholder name is left out, whatever its case: "Unnamed" is
  // skipped, "Unnamed 2" is listed because the lengths differ.
  const char* placeholder = kind == kPagedTriggers ? "\"unnamed\"" : "\"text\"";
  if (quoted.size() == std::strlen(placeholder) && strncasecmp(quoted.data(), placeholder, quoted.size()) == 0) {
    return false;
  }
  // The pattern starts with the opening quote, so it matches at the start of the name and not in
  // its middle.
  if (kind == kPagedTriggers && quoted.find("\"Trigger on Team:") != std::string_view::npos) return false;
  if (name != nullptr) name->assign(quoted);
  return true;
}

class COwnTracker : public ITriggerMenuTracker {
 public:
  // The hot text is read only for a non-zero command; a dismissed menu gives an empty string.
  int Track(CFpmMenu& menu, int x, int y, std::string* chosenText) override {
    const int command = menu.Track(x, y, nullptr, true, false);
    *chosenText = command != 0 ? menu.GetHotText() : std::string();
    return command;
  }
};

}  // namespace

std::string TriggerQuotedName(const std::string& text) {
  const size_t first = text.find('"');
  if (first == std::string::npos) return "";
  const size_t second = text.find('"', first + 1);
  if (second == std::string::npos) return "";
  return text.substr(first, second - first + 1);
}

TriggerArgumentMenus::TriggerArgumentMenus() = default;

TriggerArgumentMenus::~TriggerArgumentMenus() { DestroyMenus(); }

int TriggerArgumentMenus::CreateMenu(const std::string& name) {
  auto* menu = new CFpmMenu();
  menu->Init(m_hInstance, -1);
  menu->menuName = name;
  // The count before the append is the new menu's index. Menu and state must be added together, or
  // GetMenu and m_States would no longer agree.
  menu->menuNumber = m_Menus.GetCount();
  m_Menus.AddTail(menu);
  m_States.emplace_back();
  return menu->menuNumber;
}

CFpmMenu* TriggerArgumentMenus::GetMenu(int index) {
  if (index < 0 || index >= m_Menus.GetCount()) return nullptr;
  return static_cast<CFpmMenu*>(m_Menus.GetAt(index));
}

void TriggerArgumentMenus::AddEntry(int index, const std::string& text, int /*command*/, double value) {
  CFpmMenu* menu = GetMenu(index);
  if (menu == nullptr) return;
  // The value is narrowed to float, so whole numbers above 16777216 may be rounded.
  menu->AddItem(0, text.c_str(), static_cast<float>(value), kTriggerMenuValueCommand, -1);
}

// Case matters here, unlike in FillMenu, which recognises the dynamic names in any case.
int TriggerArgumentMenus::FindMenu(const std::string& name) {
  int index = 0;
  for (CXxxLinkItem* item = m_Menus.GetHead(); item != nullptr; item = item->next, ++index) {
    if (static_cast<CFpmMenu*>(item)->menuName == name) return index;
  }
  return -1;
}

// Chain and states are emptied together to keep their indexes matched; menu pointers got from
// GetMenu must not be used afterwards.
void TriggerArgumentMenus::DestroyMenus() {
  m_Menus.DeleteAll();
  m_States.clear();
  m_Page = 0;
}

int TriggerArgumentMenus::GetPageSize(int index) {
  // An index that names no menu answers -1, the same as a menu not yet paged.
  return index >= 0 && index < static_cast<int>(m_States.size()) ? m_States[static_cast<size_t>(index)].pageSize : -1;
}
int TriggerArgumentMenus::GetLastCommand(int index) {
  return index >= 0 && index < static_cast<int>(m_States.size()) ? m_States[static_cast<size_t>(index)].lastCommand
                                                                   : 0;
}
std::string TriggerArgumentMenus::GetLastText(int index) {
  return index >= 0 && index < static_cast<int>(m_States.size()) ? m_States[static_cast<size_t>(index)].lastText
                                                                   : std::string();
}

void TriggerArgumentMenus::FillPaged(CFpmMenu& menu, const SMenuState& state, ITriggerMenuTree* tree, int kind) {
  // The number of qualifying items to pass over. A page size still at -1 counts as 0; with size
  // 30, page 2 starts at item 60.
  const long long first = static_cast<long long>(m_Page) * std::max(0, state.pageSize);
  if (m_Page > 0) {
    menu.AddItem(kFpmGrey, kTriggerMenuUp, 0.0f, kTriggerMenuUpCommand, -1);
    menu.AddItem(kFpmSeparator, "", 0.0f, 0, -1);
  }
  if (tree == nullptr) return;
  // Counts qualifying items from the start of the tree, not from the start of the page, so each
  // refill walks the earlier pages again.
  long long count = 0;
  std::string name;
  tree->VisitItems([&](const std::string& text, int image) {
    // Ends the page when a further item turns up after 30 entries. On page 1, first is 30: at
    // count 30 the test count > first fails and filling begins, at count 60 it holds, DOWN is
    // added and returning false stops the walk.
    if (count > 0 && count % kTriggerMenuPageSize == 0 && count > first) {
      menu.AddItem(kFpmSeparator, "", 0.0f, 0, -1);
      menu.AddItem(kFpmGrey, kTriggerMenuDown, 0.0f, kTriggerMenuDownCommand, -1);
      return false;
    }
    // The name is asked for only from the page's first item on; earlier items are just counted.
    if (!Qualifies(text, image, kind, count >= first ? &name : nullptr)) return true;
    if (count >= first) menu.AddItem(0, name.c_str(), 0.0f, kTriggerMenuValueCommand, -1);
    ++count;
    return true;
  });
}

void TriggerArgumentMenus::FillMenu(int index, ITriggerMenuTree* tree) {
  CFpmMenu* menu = GetMenu(index);
  if (menu == nullptr) return;
  const std::string& name = menu->menuName;
  const char* dynamic[] = {"MCOLOR",        "MWORLDS", "MCAMERA",   "MLOCATION", "MSTARTTRIGGERGROUP",
                           "MSTARTTRIGGER", "MQUEST",  "MOBJECTIVE"};
  const auto found = std::find_if(std::begin(dynamic), std::end(dynamic),
                                  [&](const char* word) { return SameNoCase(name, word); });
  // Must come before RemoveAllItems: a menu with any other name keeps the entries that AddEntry
  // gave it.
  if (found == std::end(dynamic)) return;
  menu->RemoveAllItems();
  const std::string kind = Upper(name);
  auto add = [menu](const std::string& text) {
    menu->AddItem(0, text.c_str(), 0.0f, kTriggerMenuValueCommand, -1);
  };
  if (kind == "MCOLOR") {
    // Added before the sources are looked at, so it is offered without a scenario too.
    add("DEFAULT");
    if (m_pSources != nullptr) {
      for (const std::string& colour : m_pSources->PlayerColourNames()) add(Upper(colour));
    }
  } else if (kind == "MWORLDS") {
    if (m_pSources != nullptr) {
      // World names go in upper case and double quotes; the location menu below offers the same
      // maps in single quotes with their case kept.
      for (const std::string& map : m_pSources->MapNames()) add("\"" + Upper(map) + "\"");
    }
  } else if (kind == "MCAMERA") {
    if (m_pSources != nullptr) {
      for (const std::string& camera : m_pSources->CameraNames()) add("\"" + camera + "\"");
    }
  } else if (kind == "MLOCATION") {
    add("'UnknownLocation'");
    add("'AnyWhere'");
    if (m_pSources != nullptr) {
      for (int slot = 0; slot < kTriggerMenuStartLocations; ++slot) {
        // Slots count from 0 but names from 1: slot 0 gives 'StartLocation1', slot 13 gives
        // 'StartLocation14'.
        if (m_pSources->IsStartLocationSet(slot)) add("'StartLocation" + std::to_string(slot + 1) + "'");
      }
      for (const std::string& map : m_pSources->MapNames()) add("'" + map + "'");
    }
  } else if (kind == "MSTARTTRIGGERGROUP") {
    if (m_pSources != nullptr) {
      const std::string names = m_pSources->StartGroupNames();
      size_t start = 0;
      // A name is added when its line feed is found, so the last one needs a line feed as well:
      // "A\nB\n" gives A and B.
      for (size_t end = names.find('\n'); end != std::string::npos; end = names.find('\n', start)) {
        add(names.substr(start, end - start));
        start = end + 1;
      }
    }
  } else {
    const int paged = kind == "MSTARTTRIGGER" ? kPagedTriggers : kind == "MQUEST" ? kPagedQuests : kPagedObjectives;
    FillPaged(*menu, m_States[static_cast<size_t>(index)], tree, paged);
  }
}

std::string TriggerArgumentMenus::ShowMenu(int index, int x, int y, ITriggerMenuTree* tree) {
  CFpmMenu* menu = GetMenu(index);
  if (menu == nullptr) return "";
  // A reference into the vector: no menu may be created or destroyed while the tracker runs, or it
  // would dangle.
  SMenuState& state = m_States[static_cast<size_t>(index)];
  COwnTracker own;
  ITriggerMenuTracker* tracker = m_pTracker != nullptr ? m_pTracker : &own;
  std::string text;
  for (;;) {
    // Refilled on every round, since the entries depend on m_Page.
    FillMenu(index, tree);
    text.clear();
    const int command = tracker->Track(*menu, x, y, &text);
    state.lastCommand = command;
    state.lastText = command != 0 ? text : std::string();
    if (command == kTriggerMenuDownCommand) {
      ++m_Page;
      // Set before the refill, because FillPaged multiplies the page by it: the first DOWN gives
      // page 1 times 30, so the list goes on at item 30.
      state.pageSize = kTriggerMenuPageSize;
      continue;
    }
    // The page cannot fall below 0; on page 0 this command ends the loop like an ordinary choice.
    if (command == kTriggerMenuUpCommand && m_Page > 0) {
      --m_Page;
      state.pageSize = kTriggerMenuPageSize;
      continue;
    }
    break;
  }
  // The next menu to open, whichever it is, starts at its first page. The page size stays at 30,
  // which changes nothing on page 0.
  m_Page = 0;
  return state.lastCommand != 0 ? state.lastText : std::string();
}
