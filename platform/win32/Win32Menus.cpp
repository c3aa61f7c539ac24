/*
 * Keeps menus as records in one process-wide table and lets windows refer to them as bars and
 * system menus. A handle is the key of its record, and items name their pop-ups by handle, so each
 * use looks the handle up again. Calls that edit items work under the state's lock, find the
 * window whose bar shows the menu, and notify the display once their own lock scope has ended.
 * Binary templates are parsed into the same records through the ordinary append calls. Tracking a
 * pop-up opens no window here: a registered callback supplies the choice, which is checked against
 * the menu before it is returned or posted as a command.
 */
#include "platform/win32/Win32Menus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Memory.h"
#include "platform/win32/Win32Paint.h"
#include "platform/win32/Win32Presenter.h"
#include "platform/win32/Win32Resources.h"

namespace {
namespace menus {

struct SItem {
  UINT type = MFT_STRING;  // MFT_ bits
  UINT state = 0;          // MFS_ bits
  UINT id = 0;
  // A handle, not ownership: it can outlive the menu it names when that menu is destroyed by its
  // own handle, so code that follows it checks the table first.
  HMENU sub = nullptr;
  std::string text;
  ULONG_PTR data = 0;
  HBITMAP checked = nullptr;
  HBITMAP unchecked = nullptr;
  HBITMAP bitmap = nullptr;
};

struct SMenu {
  bool popup = false;
  std::vector<SItem> items;
};

struct SMenuState {
  // Recursive because calls nest under it: GetSystemMenu, for one, holds it while CreatePopupMenu
  // and AppendMenuA take it again.
  std::recursive_mutex lock;
  std::map<HMENU, std::unique_ptr<SMenu>> menus;
  std::map<HWND, HMENU> bars;
  std::map<HWND, HMENU> systemMenus;
  PFNXXXMENUANSWERER answerer = nullptr;
  void* answererContext = nullptr;
  PFNXXXMENULOGGER logger = nullptr;
  void* loggerContext = nullptr;
};

SMenuState& State() {
  static auto* state = new SMenuState;  // lives until the process ends
  return *state;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// The caller holds the lock, and the pointer is good only until the menu is destroyed. A miss sets
// the last error, so code that merely wants to know whether a menu exists counts the key in the
// table instead.
SMenu* Find(SMenuState& state, HMENU menu) {
  auto it = state.menus.find(menu);
  if (it == state.menus.end()) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

HMENU Make(bool popup) {
  auto menu = std::make_unique<SMenu>();
  menu->popup = popup;
  // Read before the move below empties the pointer. The record itself does not move, so its
  // address remains a valid and unique key while the menu lives.
  HMENU handle = menu.get();
  SMenuState& state = State();
  Guard guard(state.lock);
  state.menus[handle] = std::move(menu);
  return handle;
}

// The item by command (looked for in the pop-ups below too) or by
// position; *owner receives the menu that holds it.
SItem* Locate(SMenuState& state, HMENU menu, UINT item, bool byPosition, HMENU* owner = nullptr, int depth = 0) {
  SMenu* found = Find(state, menu);
  // The depth limit ends the descent when a pop-up contains itself, which Insert does not refuse.
  // The result points into the item vector, so it must not be used after items are inserted or
  // erased.
  if (found == nullptr || depth > 32) return nullptr;
  if (byPosition) {
    if (item >= found->items.size()) return nullptr;
    if (owner != nullptr) *owner = menu;
    return &found->items[item];
  }
  // Commands of this menu win over equal ids further down. Separators are passed over, as their id
  // is usually 0, and so are pop-ups, whose id is not compared at all.
  for (SItem& each : found->items) {
    if (each.sub == nullptr && (each.type & MFT_SEPARATOR) == 0 && each.id == item) {
      if (owner != nullptr) *owner = menu;
      return &each;
    }
  }
  for (SItem& each : found->items) {
    // Counting first passes over a pop-up that is already gone, without the error that Find would
    // set.
    if (each.sub != nullptr && state.menus.count(each.sub) != 0) {
      if (SItem* below = Locate(state, each.sub, item, false, owner, depth + 1)) return below;
    }
  }
  // A pop-up may be named by its handle as a command.
  for (SItem& each : found->items) {
    if (each.sub != nullptr && reinterpret_cast<UINT_PTR>(each.sub) == item) {
      if (owner != nullptr) *owner = menu;
      return &each;
    }
  }
  return nullptr;
}

// Two arguments change meaning with the flags: id is the pop-up's handle under MF_POPUP, and text
// is the item's data under MF_OWNERDRAW or a bitmap handle under MF_BITMAP. Only in the remaining
// case is text read as a string and copied.
SItem FromFlags(UINT flags, UINT_PTR id, LPCSTR text) {
  SItem item;
  item.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
  if ((flags & MF_SEPARATOR) != 0) {
    item.type = MFT_SEPARATOR;
    // Leaves before id and text are looked at, so a separator has id 0 and no text whatever the
    // caller passed.
    return item;
  }
  if ((flags & MF_POPUP) != 0) {
    item.sub = reinterpret_cast<HMENU>(id);
  } else {
    item.id = static_cast<UINT>(id);
  }
  if ((flags & MF_OWNERDRAW) != 0) {
    item.type = MFT_OWNERDRAW;
    item.data = reinterpret_cast<ULONG_PTR>(text);
  } else if ((flags & MF_BITMAP) != 0) {
    item.type = MFT_BITMAP;
    item.bitmap = const_cast<HBITMAP>(static_cast<const void*>(text));
  } else if (text != nullptr) {
    item.text = text;
  }
  return item;
}

HWND BarOwner(SMenuState& state, HMENU menu);

// Adds a copy of the item. By position the index is clamped to the end; by command the item goes
// in front of the first command with that id in this menu itself, not in its pop-ups, and at the
// end when there is none.
BOOL Insert(HMENU menu, UINT position, bool byPosition, const SItem& item) {
  SMenuState& state = State();
  HWND window = nullptr;
  {
    Guard guard(state.lock);
    SMenu* found = Find(state, menu);
    if (found == nullptr) return FALSE;
    // A pop-up must exist before it can be attached; Find has then set ERROR_INVALID_MENU_HANDLE.
    if (item.sub != nullptr && Find(state, item.sub) == nullptr) return FALSE;
    size_t at = found->items.size();
    if (byPosition) {
      // AppendMenuA relies on this clamp: it passes the largest UINT, which in a menu of 3 items
      // becomes index 3, the end.
      at = std::min<size_t>(position, found->items.size());
    } else if (position != static_cast<UINT>(-1)) {
      for (size_t i = 0; i < found->items.size(); ++i) {
        if (found->items[i].id == position && found->items[i].sub == nullptr) {
          at = i;
          break;
        }
      }
    }
    found->items.insert(found->items.begin() + static_cast<std::ptrdiff_t>(at), item);
    // Looked up while the table is locked but used after the scope closes, so the notification
    // runs without this lock scope. It is null when no window's bar shows the menu, and then
    // nobody is notified.
    window = BarOwner(state, menu);
  }
  // (A display shows a pop-up of the bar that changes while it is open.)
  if (window != nullptr) XxxNotifyRecordChange(window, EXxxRecordChange::Menu);
  return TRUE;
}

void Destroy(SMenuState& state, HMENU menu, int depth) {
  auto it = state.menus.find(menu);
  if (it == state.menus.end() || depth > 32) return;
  // The record leaves the table before its pop-ups are visited. A pop-up that leads back here is
  // then simply not found, and the items stay alive in owned while the loop reads them.
  std::unique_ptr<SMenu> owned = std::move(it->second);
  state.menus.erase(it);
  for (const SItem& item : owned->items) {
    if (item.sub != nullptr) Destroy(state, item.sub, depth + 1);
  }
}

// Whether the menu is the menu or a pop-up below it.
bool HoldsMenu(SMenuState& state, HMENU above, HMENU menu, int depth) {
  if (above == menu) return true;
  // The handles are compared before the depth is checked, so a pop-up nine levels below the bar is
  // still recognised, but its own items are not searched.
  SMenu* found = depth <= 8 ? Find(state, above) : nullptr;
  if (found == nullptr) return false;
  for (const SItem& item : found->items) {
    if (item.sub != nullptr && HoldsMenu(state, item.sub, menu, depth + 1)) return true;
  }
  return false;
}

// The window whose menu bar the menu is, or holds it as a pop-up (a shown
// bar shows its pop-ups' items); null for none.
HWND BarOwner(SMenuState& state, HMENU menu) {
  // The first match in key order is the answer, so one window is named even when several bars hold
  // the menu.
  for (const auto& [window, bar] : state.bars) {
    if (HoldsMenu(state, bar, menu, 0)) return window;
  }
  return nullptr;
}

void Log(const std::string& line) {
  SMenuState& state = State();
  PFNXXXMENULOGGER logger = nullptr;
  void* context = nullptr;
  {
    // Function and context are copied together under the lock and called outside it, so a logger
    // may itself call menu functions or replace the logger.
    Guard guard(state.lock);
    logger = state.logger;
    context = state.loggerContext;
  }
  if (logger != nullptr) {
    logger(context, line.c_str());
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

// Whether the command is an enabled item of the menu or of a pop-up below.
bool IsEnabledCommand(HMENU menu, UINT command) {
  // 0 stands for "nothing chosen" in TrackPopupMenu, so an item with id 0 cannot be picked.
  if (command == 0) return false;
  SMenuState& state = State();
  Guard guard(state.lock);
  SItem* item = Locate(state, menu, command, false);
  // Locate can also return a pop-up that was matched by its handle; that is not a command, hence
  // the test of sub.
  return item != nullptr && item->sub == nullptr && (item->state & (MF_GRAYED | MF_DISABLED)) == 0;
}

// The bounded reader of the binary menu form.
struct SReader {
  // The next unread byte; end lies one past the last. A failed read leaves the position where it
  // was.
  const BYTE* at;
  const BYTE* end;
  // Puts the low byte first, whatever the machine's byte order: the bytes 0x34 0x12 give 0x1234.
  bool Word(WORD* value) {
    if (end - at < 2) return false;
    *value = static_cast<WORD>(at[0] | (at[1] << 8));
    at += 2;
    return true;
  }
  // Takes the bytes up to a zero byte that must lie before end; without one the read fails instead
  // of running on. A lone zero byte is a valid empty text.
  bool Text(std::string* text) {
    const BYTE* stop = static_cast<const BYTE*>(std::memchr(at, 0, static_cast<size_t>(end - at)));
    if (stop == nullptr) return false;
    text->assign(reinterpret_cast<const char*>(at), static_cast<size_t>(stop - at));
    at = stop + 1;
    return true;
  }
};

// The top level counts as 0, so nine nested levels are read and a tenth is refused.
constexpr int kMaxMenuDepth = 8;
// Counts the items of the whole template, pop-ups and separators included, not those of one level.
constexpr size_t kMaxMenuItems = 4096;

// Reads one level: each item is a flags word, an id word unless it is a pop-up, and a text. A
// pop-up's items follow it directly, and MF_END marks the last item of a level. Take
// MF_POPUP|MF_END "File", then MF_END 7 "Open": the outer call makes the pop-up, the inner call
// adds command 7 and returns on its MF_END, and the outer call then returns on the flags it still
// holds. Running out of bytes before MF_END is a failure.
bool ReadLevel(SReader& reader, HMENU menu, int depth, size_t* items) {
  if (depth > kMaxMenuDepth) return false;
  for (;;) {
    WORD flags = 0;
    if (!reader.Word(&flags)) return false;
    // An unknown bit means the bytes are not a menu this reader understands, so the whole load
    // fails instead of guessing.
    if ((flags & ~(MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_END | MF_SEPARATOR | MF_OWNERDRAW)) != 0) {
      return false;
    }
    if (++*items > kMaxMenuItems) return false;
    WORD id = 0;
    // Separators carry an id word too; reading it keeps the reader in step with the text that
    // follows.
    if ((flags & MF_POPUP) == 0 && !reader.Word(&id)) return false;
    std::string text;
    if (!reader.Text(&text)) return false;
    if ((flags & MF_POPUP) != 0) {
      HMENU popup = CreatePopupMenu();
      // Attached before it is filled, so when a deeper read fails, destroying the top menu also
      // takes this half-built pop-up.
      AppendMenuA(menu, MF_POPUP | (flags & (MF_GRAYED | MF_DISABLED)), reinterpret_cast<UINT_PTR>(popup), text.c_str());
      if (!ReadLevel(reader, popup, depth + 1, items)) return false;
    } else if ((flags & MF_SEPARATOR) != 0 || (id == 0 && text.empty())) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuA(menu, flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED), id, text.c_str());
    }
    if ((flags & MF_END) != 0) return true;
  }
}

// Sends WM_MEASUREITEM and WM_DRAWITEM for the owner-drawn items of a
// tracked pop-up, one below the other on a DC of the pop-up's picture.
void DrawOwnerItems(HMENU menu, HWND owner) {
  // A copy, because the owner handles the messages below with the lock released and may change the
  // menu meanwhile.
  std::vector<SItem> items;
  {
    SMenuState& state = State();
    Guard guard(state.lock);
    SMenu* found = Find(state, menu);
    if (found == nullptr) return;
    items = found->items;
  }
  std::vector<MEASUREITEMSTRUCT> sizes;
  LONG width = 1, height = 0;
  for (const SItem& item : items) {
    // The drawing loop skips by the same test on the same copy, so the n-th size belongs to the
    // n-th owner-drawn item there.
    if ((item.type & MFT_OWNERDRAW) == 0) continue;
    MEASUREITEMSTRUCT measure{ODT_MENU, 0, item.id, 0, 0, item.data};
    SendMessageA(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
    sizes.push_back(measure);
    // Each answer is capped at 4096, so a wild size from the owner cannot blow up the bitmap or
    // overflow one addition. The width starts at 1 because a bitmap needs at least one column.
    width = std::max<LONG>(width, static_cast<LONG>(std::min<UINT>(measure.itemWidth, 4096)));
    height += static_cast<LONG>(std::min<UINT>(measure.itemHeight, 4096));
  }
  if (sizes.empty()) return;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP picture = CreateCompatibleBitmap(dc, width, std::max<LONG>(height, 1));
  HGDIOBJ before = SelectObject(dc, picture);
  LONG top = 0;
  size_t n = 0;
  for (const SItem& item : items) {
    if ((item.type & MFT_OWNERDRAW) == 0) continue;
    const MEASUREITEMSTRUCT& measure = sizes[n++];
    DRAWITEMSTRUCT drawing{};
    drawing.CtlType = ODT_MENU;
    drawing.itemID = item.id;
    drawing.itemAction = ODA_DRAWENTIRE;
    drawing.itemState = ((item.state & MF_CHECKED) != 0 ? ODS_CHECKED : 0) |
                        ((item.state & (MF_GRAYED | MF_DISABLED)) != 0 ? ODS_GRAYED : 0);
    // For menu items this field carries the menu's handle, not a window.
    drawing.hwndItem = static_cast<HWND>(menu);
    drawing.hDC = dc;
    // Rows share the common width and stack downwards: heights 18 and 20 give rows from 0 to 18
    // and from 18 to 38.
    drawing.rcItem = RECT{0, top, width, top + static_cast<LONG>(std::min<UINT>(measure.itemHeight, 4096))};
    drawing.itemData = item.data;
    SendMessageA(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&drawing));
    top = drawing.rcItem.bottom;
  }
  // GDI does not delete a bitmap that is still selected into a DC, so the earlier object goes back
  // first.
  SelectObject(dc, before);
  DeleteObject(picture);
  DeleteDC(dc);
}

}  // namespace menus
}  // namespace

HMENU CreateMenu() { return menus::Make(false); }
HMENU CreatePopupMenu() { return menus::Make(true); }

BOOL DestroyMenu(HMENU menu) {
  menus::SMenuState& state = menus::State();
  menus::Guard guard(state.lock);
  if (menus::Find(state, menu) == nullptr) return FALSE;
  menus::Destroy(state, menu, 0);
  // Tests each bar against the table and not against the given handle, since a bar may also have
  // gone as a pop-up of the destroyed menu. erase returns the next entry, which keeps the walk
  // valid.
  for (auto it = state.bars.begin(); it != state.bars.end();) {
    it = state.menus.count(it->second) == 0 ? state.bars.erase(it) : std::next(it);
  }
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  menus::SMenuState& state = menus::State();
  menus::Guard guard(state.lock);
  return state.menus.count(menu) != 0 ? TRUE : FALSE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
  return menus::Insert(menu, static_cast<UINT>(-1), true, menus::FromFlags(flags, id, text));
}

// Without MF_BYPOSITION, position is a command id and the new item goes before that command.
BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  return menus::Insert(menu, position, (flags & MF_BYPOSITION) != 0, menus::FromFlags(flags, id, text));
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info) {
  if (info == nullptr || info->cbSize != sizeof(MENUITEMINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  menus::SItem entry;
  // Fields outside the mask are not read and keep the defaults of SItem: a string item, enabled,
  // with id 0 and no pop-up.
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) entry.type = info->fType;
  if (info->fMask & MIIM_STATE) entry.state = info->fState;
  if (info->fMask & MIIM_ID) entry.id = info->wID;
  if (info->fMask & MIIM_SUBMENU) entry.sub = info->hSubMenu;
  if (info->fMask & MIIM_DATA) entry.data = info->dwItemData;
  if (info->fMask & MIIM_CHECKMARKS) {
    entry.checked = info->hbmpChecked;
    entry.unchecked = info->hbmpUnchecked;
  }
  if (info->fMask & MIIM_BITMAP) entry.bitmap = info->hbmpItem;
  // MIIM_TYPE has dwTypeData mean text only for plain string items, while MIIM_STRING does so for
  // every type. With MIIM_TYPE and MFT_OWNERDRAW alone, the pointer is not read as a string.
  const bool typeText = (info->fMask & MIIM_TYPE) != 0 && (info->fType & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW)) == 0;
  if (((info->fMask & MIIM_STRING) != 0 || typeText) && info->dwTypeData != nullptr) entry.text = info->dwTypeData;
  return menus::Insert(menu, item, byPosition != FALSE, entry);
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, MENUITEMINFOA* info) {
  if (info == nullptr || info->cbSize != sizeof(MENUITEMINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  menus::SMenuState& state = menus::State();
  menus::Guard guard(state.lock);
  menus::SItem* entry = menus::Locate(state, menu, item, byPosition != FALSE);
  if (entry == nullptr) {
    // Find has already set the error for an unknown menu; this one is for a known menu without
    // such an item.
    if (state.menus.count(menu) != 0) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
    return FALSE;
  }
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = entry->type;
  if (info->fMask & MIIM_STATE) info->fState = entry->state;
  if (info->fMask & MIIM_ID) info->wID = entry->id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = entry->sub;
  if (info->fMask & MIIM_DATA) info->dwItemData = entry->data;
  if (info->fMask & MIIM_CHECKMARKS) {
    info->hbmpChecked = entry->checked;
    info->hbmpUnchecked = entry->unchecked;
  }
  if (info->fMask & MIIM_BITMAP) info->hbmpItem = entry->bitmap;
  if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
    // cch comes in as the buffer size with room for the terminator and goes out as the full text
    // length without it. For "Open" and cch 3 the buffer gets "Op" and a zero, and cch becomes 4.
    // A null buffer just asks for the length.
    if (info->dwTypeData != nullptr && info->cch > 0) {
      const size_t count = std::min<size_t>(entry->text.size(), info->cch - 1);
      std::memcpy(info->dwTypeData, entry->text.data(), count);
      info->dwTypeData[count] = 0;
    }
    info->cch = static_cast<UINT>(entry->text.size());
  }
  return TRUE;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, const MENUITEMINFOA* info) {
  if (info == nullptr || info->cbSize != sizeof(MENUITEMINFOA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HWND window = nullptr;
  {
    menus::SMenuState& state = menus::State();
    menus::Guard guard(state.lock);
    HMENU holder = nullptr;
    menus::SItem* entry = menus::Locate(state, menu, item, byPosition != FALSE, &holder);
    if (entry == nullptr) {
      if (state.menus.count(menu) != 0) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return FALSE;
    }
    // Checked before the first assignment, so a refused call leaves the item as it was. A null
    // pop-up is allowed and detaches the current one.
    if ((info->fMask & MIIM_SUBMENU) != 0 && info->hSubMenu != nullptr && state.menus.count(info->hSubMenu) == 0) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) entry->type = info->fType;
    if (info->fMask & MIIM_STATE) entry->state = info->fState;
    if (info->fMask & MIIM_ID) entry->id = info->wID;
    if (info->fMask & MIIM_SUBMENU) entry->sub = info->hSubMenu;
    if (info->fMask & MIIM_DATA) entry->data = info->dwItemData;
    if (info->fMask & MIIM_CHECKMARKS) {
      entry->checked = info->hbmpChecked;
      entry->unchecked = info->hbmpUnchecked;
    }
    if (info->fMask & MIIM_BITMAP) entry->bitmap = info->hbmpItem;
    const bool typeText =
        (info->fMask & MIIM_TYPE) != 0 && (info->fType & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW)) == 0;
    // Unlike on insertion, a null pointer here clears the text the item already has.
    if ((info->fMask & MIIM_STRING) != 0 || typeText) entry->text = info->dwTypeData != nullptr ? info->dwTypeData : "";
    window = menus::BarOwner(state, menu);
  }
  if (window != nullptr) XxxNotifyRecordChange(window, EXxxRecordChange::Menu);
  return TRUE;
}

namespace {
namespace menus {

BOOL Remove(HMENU menu, UINT item, UINT flags, bool destroy) {
  SMenuState& state = State();
  HWND window = nullptr;
  {
    Guard guard(state.lock);
    // A command may be found in a nested pop-up, and the item has to be erased from the menu that
    // really holds it, not from the one the caller named.
    HMENU holder = nullptr;
    SItem* entry = Locate(state, menu, item, (flags & MF_BYPOSITION) != 0, &holder);
    if (entry == nullptr) {
      if (state.menus.count(menu) != 0) SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
      return FALSE;
    }
    SMenu* owner = Find(state, holder);
    // Turns the pointer into an index into the same vector. The pop-up's handle is saved as well,
    // because entry no longer refers to this item after the erase.
    const auto at = entry - owner->items.data();
    HMENU sub = entry->sub;
    owner->items.erase(owner->items.begin() + at);
    // The one difference between the two callers: DeleteMenu destroys the pop-up with its item,
    // while RemoveMenu leaves it in the table, still usable by its handle.
    if (destroy && sub != nullptr) Destroy(state, sub, 0);
    window = BarOwner(state, holder);
  }
  if (window != nullptr) XxxNotifyRecordChange(window, EXxxRecordChange::Menu);
  return TRUE;
}

// Merges state, pop-up and type into a single MF_ word, which relies on the MFT_ type bits having
// the same values as their MF_ counterparts.
UINT Flags(const SItem& item) {
  return (item.state & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) | (item.sub != nullptr ? MF_POPUP : 0) |
         (item.type & (MFT_SEPARATOR | MFT_OWNERDRAW | MFT_BITMAP));
}

}  // namespace menus
}  // namespace

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return menus::Remove(menu, item, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return menus::Remove(menu, item, flags, false); }

HMENU GetSubMenu(HMENU menu, int position) {
  menus::SMenuState& state = menus::State();
  menus::Guard guard(state.lock);
  menus::SMenu* found = menus::Find(state, menu);
  // The sign is tested before the cast, which would turn -1 into a huge index. An item without a
  // pop-up also gives null.
  if (found == nullptr || position < 0 || static_cast<size_t>(position) >= found->items.size()) return nullptr;
  return found->items[static_cast<size_t>(position)].sub;
}

int GetMenuItemCount(HMENU menu) {
  menus::SMenuState& state = menus::State();
  menus::Guard guard(state.lock);
  menus::SMenu* found = menus::Find(state, menu);
  return found != nullptr ? static_cast<int>(found->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  menus::SMenuState& state = menus::State();
  menus::Guard guard(state.lock);
  menus::SMenu* found = menus::Find(state, menu);
  if (found == nullptr || position < 0 || static_cast<size_t>(position) >= found->items.size()) return static_cast<UINT>(-1);
  const menus::SItem& item = found->items[static_cast<size_t>(position)];
  // A pop-up has no command id to report, so it gives the same -1 as a bad position.
  return item.sub != nullptr ? static_cast<UINT>(-1) : item.id;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  menus::SMenuState& state = menus::State();
  menus::Guard guard(state.lock);
  menus::SItem* entry = menus::Locate(state, menu, item, (flags & MF_BYPOSITION) != 0);
  if (entry == nullptr) return 0;
  // Without a usable buffer the answer is the full length; otherwise it is the number of
  // characters copied. "Paste" with size 4 stores "Pas" and returns 3.
  if (buffer == nullptr || size <= 0) return static_cast<int>(entry->text.size());
  const size_t count = std::min<size_t>(entry->text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, entry->text.data(), count);
  buffer[count] = 0;
  return static_cast<int>(count);
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  HWND window = nullptr;
  UINT previous = 0;
  {
    menus::SMenuState& state = menus::State();
    menus::Guard guard(state.lock);
    menus::SItem* entry = menus::Locate(state, menu, item, (flags & MF_BYPOSITION) != 0);
    if (entry == nullptr) return static_cast<UINT>(-1);
    previous = entry->state & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together, so flags with neither of them enable the item. The old pair
    // is returned, and 0 there means it was enabled, while -1 means there is no such item.
    entry->state = (entry->state & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    window = menus::BarOwner(state, menu);
  }
  if (window != nullptr) XxxNotifyRecordChange(window, EXxxRecordChange::Menu);
  return previous;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  HWND window = nullptr;
  DWORD previous = 0;
  {
    menus::SMenuState& state = menus::State();
    menus::Guard guard(state.lock);
    menus::SItem* entry = menus::Locate(state, menu, item, (flags & MF_BYPOSITION) != 0);
    if (entry == nullptr) return static_cast<DWORD>(-1);
    previous = entry->state & MF_CHECKED;
    // Only the check bit is taken from flags; without it the item is unchecked and its other state
    // is kept.
    entry->state = (entry->state & ~MF_CHECKED) | (flags & MF_CHECKED);
    window = menus::BarOwner(state, menu);
  }
  if (window != nullptr) XxxNotifyRecordChange(window, EXxxRecordChange::Menu);
  return previous;
}

namespace {
namespace menus {

// Walks first to last, checking one item and unchecking the others. For 10 to 12 with check 11,
// items 10 and 12 are cleared and 11 gets the check and the radio mark. The caller holds the lock;
// false means the menu is unknown.
bool CheckRadioItems(SMenuState& state, HMENU menu, UINT first, UINT last, UINT check, UINT flags, bool* checked) {
  if (Find(state, menu) == nullptr) return false;
  bool& found = *checked;
  for (UINT item = first; item <= last; ++item) {
    SItem* entry = Locate(state, menu, item, (flags & MF_BYPOSITION) != 0);
    if (entry == nullptr) {
      // Ids missing from the range are passed over, but the end is tested first: if last is the
      // largest UINT, ++item would wrap to 0 and the loop would not stop.
      if (item == last) break;
      continue;
    }
    if (item == check) {
      entry->state |= MF_CHECKED;
      entry->type |= MFT_RADIOCHECK;
      found = true;
    } else {
      entry->state &= ~MF_CHECKED;
    }
    if (item == last) break;
  }
  return true;
}

}  // namespace menus
}  // namespace

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  bool found = false;
  HWND window = nullptr;
  {
    menus::SMenuState& state = menus::State();
    menus::Guard guard(state.lock);
    if (!menus::CheckRadioItems(state, menu, first, last, check, flags, &found)) return FALSE;
    window = menus::BarOwner(state, menu);
  }
  if (window != nullptr) XxxNotifyRecordChange(window, EXxxRecordChange::Menu);
  // FALSE here means that check was not found within the range; the other items have been
  // unchecked all the same.
  return found ? TRUE : FALSE;
}


UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  menus::SMenuState& state = menus::State();
  menus::Guard guard(state.lock);
  menus::SItem* entry = menus::Locate(state, menu, item, (flags & MF_BYPOSITION) != 0);
  if (entry == nullptr) return static_cast<UINT>(-1);
  return menus::Flags(*entry);
}

BOOL SetMenu(HWND window, HMENU menu) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    menus::SMenuState& state = menus::State();
    menus::Guard guard(state.lock);
    if (menu != nullptr && menus::Find(state, menu) == nullptr) return FALSE;
    // Only the link between window and bar changes. The former bar stays in the table, and whoever
    // holds its handle can still use or destroy it.
    if (menu == nullptr) {
      state.bars.erase(window);
    } else {
      state.bars[window] = menu;
    }
  }
  XxxSetWindowHasMenu(window, menu != nullptr);
  XxxResizeWindowSurface(window);
  XxxInvalidateWindowTree(window);
  XxxNotifyRecordChange(window, EXxxRecordChange::Menu);
  return TRUE;
}

HMENU GetMenu(HWND window) {
  menus::SMenuState& state = menus::State();
  menus::Guard guard(state.lock);
  auto it = state.bars.find(window);
  // A bar whose menu has been destroyed counts as no bar.
  return it != state.bars.end() && state.menus.count(it->second) != 0 ? it->second : nullptr;
}

BOOL DrawMenuBar(HWND window) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  XxxNotifyRecordChange(window, EXxxRecordChange::Menu);
  return TRUE;
}

HMENU GetSystemMenu(HWND window, BOOL revert) {
  if (!IsWindow(window)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  menus::SMenuState& state = menus::State();
  menus::Guard guard(state.lock);
  auto it = state.systemMenus.find(window);
  // Reverting drops the window's own copy and returns null; the next call without revert builds
  // the standard menu again.
  if (revert != FALSE) {
    if (it != state.systemMenus.end()) {
      menus::Destroy(state, it->second, 0);
      state.systemMenus.erase(it);
    }
    return nullptr;
  }
  // If the menu was destroyed through its handle, the entry is stale and a new menu replaces it
  // below. The lock is held throughout, so two threads cannot each build one.
  if (it != state.systemMenus.end() && state.menus.count(it->second) != 0) return it->second;
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenuA(menu, MF_STRING, SC_MOVE, "&Move");
  AppendMenuA(menu, MF_STRING, SC_SIZE, "&Size");
  AppendMenuA(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenuA(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, SC_CLOSE, "&Close");
  state.systemMenus[window] = menu;
  return menu;
}

HMENU XxxLoadMenuFromBytes(const BYTE* bytes, std::size_t size) {
  if (bytes == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  menus::SReader reader{bytes, bytes + size};
  // Both words must be read and be 0. They start at 1 so that a value left unread cannot pass for
  // a valid header.
  WORD version = 1, header = 1;
  if (!reader.Word(&version) || !reader.Word(&header) || version != 0 || header != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HMENU menu = CreateMenu();
  size_t items = 0;
  if (!menus::ReadLevel(reader, menu, 0, &items)) {
    // Takes the pop-ups read so far with it, as each was attached before it was filled. The error
    // is set afterwards so that nothing in the clean-up can replace it.
    DestroyMenu(menu);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return menu;
}

HMENU LoadMenuIndirectA(const void* menuTemplate) {
  // The bytes are bounded by the resource or global block that holds them.
  const BYTE* start = nullptr;
  DWORD resourceSize = 0;
  SIZE_T blockSize = 0;
  const auto* at = static_cast<const BYTE*>(menuTemplate);
  // A bare pointer carries no length, so one that lies in neither a resource nor a recorded
  // movable block is refused. That includes blocks allocated as fixed.
  if (menuTemplate != nullptr && XxxResourceBounds(menuTemplate, &start, &resourceSize)) {
    // What remains from the pointer to the end of the resource: 40 bytes into a resource of 200
    // leaves 160.
    return XxxLoadMenuFromBytes(at, resourceSize - static_cast<DWORD>(at - start));
  }
  if (menuTemplate != nullptr && XxxGlobalBlockBounds(menuTemplate, &start, &blockSize)) {
    return XxxLoadMenuFromBytes(at, blockSize - static_cast<SIZE_T>(at - start));
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HMENU LoadMenuA(HINSTANCE module, LPCSTR name) {
  HRSRC resource = FindResourceA(static_cast<HMODULE>(module), name, RT_MENU);
  if (resource == nullptr) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  HGLOBAL data = LoadResource(static_cast<HMODULE>(module), resource);
  const DWORD size = SizeofResource(static_cast<HMODULE>(module), resource);
  // Should LockResource give null, the loader reports it as an invalid parameter.
  return XxxLoadMenuFromBytes(static_cast<const BYTE*>(LockResource(data)), size);
}

// Runs to its end without a message loop of its own: the owner prepares the menu, draws its
// owner-drawn items, and the answerer then names a command at once.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!IsMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(owner)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Sent before anything is drawn or chosen, so the owner can still fill the menu or enable items.
  if ((flags & TPM_NONOTIFY) == 0) {
    SendMessageA(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
  }
  menus::DrawOwnerItems(menu, owner);
  PFNXXXMENUANSWERER answerer = nullptr;
  void* context = nullptr;
  {
    menus::SMenuState& state = menus::State();
    menus::Guard guard(state.lock);
    answerer = state.answerer;
    context = state.answererContext;
  }
  // Called with no lock held, so the answerer may use the menu functions. Without an answerer
  // nothing is chosen.
  UINT choice = answerer != nullptr ? answerer(context, menu, owner, x, y) : 0;
  // The owner and the answerer have both run by now and may have changed or destroyed the menu, so
  // the choice has to be an enabled command of the menu as it stands.
  if (!IsMenu(menu) || !menus::IsEnabledCommand(menu, choice)) choice = 0;
  char line[160];
  std::snprintf(line, sizeof line, "TrackPopupMenu (%d items) at (%d, %d) -> %u", GetMenuItemCount(menu), x, y, choice);
  menus::Log(line);
  // The caller gets the id itself and no WM_COMMAND is posted; otherwise the result only tells
  // whether something was chosen.
  if ((flags & TPM_RETURNCMD) != 0) return static_cast<BOOL>(choice);
  if (choice == 0) return FALSE;
  if ((flags & TPM_NONOTIFY) == 0) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(choice), 0), 0);
  return TRUE;
}

void XxxSetMenuAnswerer(PFNXXXMENUANSWERER answerer, void* context) {
  menus::SMenuState& state = menus::State();
  // Function and context change together under the lock, so TrackPopupMenu cannot pair a new
  // function with an old context.
  menus::Guard guard(state.lock);
  state.answerer = answerer;
  state.answererContext = context;
}

void XxxSetMenuLogger(PFNXXXMENULOGGER logger, void* context) {
  menus::SMenuState& state = menus::State();
  menus::Guard guard(state.lock);
  state.logger = logger;
  state.loggerContext = context;
}

// Records the bar and marks the window, without the window check, resize, repaint or notification
// that SetMenu performs. An unknown menu leaves both untouched.
void XxxAttachMenuBar(HWND window, HMENU menu) {
  {
    menus::SMenuState& state = menus::State();
    menus::Guard guard(state.lock);
    if (menus::Find(state, menu) == nullptr) return;
    state.bars[window] = menu;
  }
  XxxSetWindowHasMenu(window, true);
}

void XxxReleaseWindowMenus(HWND window) {
  menus::SMenuState& state = menus::State();
  menus::Guard guard(state.lock);
  auto bar = state.bars.find(window);
  if (bar != state.bars.end()) {
    // The window's menus go with it, pop-ups included. If the menu was destroyed earlier, Destroy
    // finds nothing and only the entry is removed.
    menus::Destroy(state, bar->second, 0);
    state.bars.erase(bar);
  }
  auto system = state.systemMenus.find(window);
  if (system != state.systemMenus.end()) {
    menus::Destroy(state, system->second, 0);
    state.systemMenus.erase(system);
  }
}

bool XxxChooseMenuBarCommand(HWND window, UINT command) {
  HMENU bar = GetMenu(window);
  if (bar == nullptr) return false;
  HMENU holder = nullptr;
  int position = 0;
  {
    menus::SMenuState& state = menus::State();
    menus::Guard guard(state.lock);
    menus::SItem* entry = menus::Locate(state, bar, command, false, &holder);
    // Whether the item is greyed is not asked yet, because the owner may enable it while handling
    // the messages below.
    if (entry == nullptr || entry->sub != nullptr) return false;
    // Where the holding pop-up lies in its own menu.
    for (const auto& [handle, menu] : state.menus) {
      // Yields the index that WM_INITMENUPOPUP carries. It stays 0 when the command sits directly
      // on the bar, where that message is not sent.
      for (size_t i = 0; i < menu->items.size(); ++i) {
        if (menu->items[i].sub == holder) position = static_cast<int>(i);
      }
    }
  }
  // Sent after the lock scope has closed, since the owner's handler may edit the menu.
  SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  if (holder != bar) SendMessageA(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(holder), position);
  // The owner may have changed the item while the pop-up opened.
  if (!menus::IsEnabledCommand(bar, command)) return false;
  // Posted, not sent, so the command is handled later from the message queue; true means only that
  // it was queued.
  return PostMessageA(window, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0) != FALSE;
}
