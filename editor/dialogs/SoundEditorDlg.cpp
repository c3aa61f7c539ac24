/*
 * Edits sound descriptors in place through two linked lists. Selecting a sound in the tree hands
 * its descriptor to the property list, which builds rows whose values point straight at the
 * descriptor's fields. A commit checks the text, writes through that pointer, then recolours the
 * property rows and the sound's row in the tree. Both lists hold raw pointers into the sound
 * table, so rows must go before the descriptor they point at is removed. The dialog links the
 * lists in its constructor and fills them once both controls have their windows.
 */
#include "editor/dialogs/SoundEditorDlg.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>

#include "editor/dialogs/SoundPickers.h"
#include "editor/tools/PropertyChanges.h"
#include "editor/triggereditor/TriggerEditorData.h"
#include "gamedata/sounds/SoundDescTable.h"
#include "platform/win32/Win32Keyboard.h"
#include "platform/win32/Win32Menus.h"
#include "platform/win32/Win32Windows.h"

namespace {

constexpr UINT kSoundEditorHelpCommand = 9;

struct SChannelType {
  const char* text;
  DWORD value;
};
// The order here is the order of the drop-down list, not that of the values: Dialogue stands third
// but has the value 7. Look an entry up by its value, not by its index.
constexpr SChannelType kChannelTypes[] = {{"Music (2d)", 0},     {"UI (2d)", 1},        {"Dialogue (2d)", 7},
                                          {"Selection (3d)", 2}, {"Movement (3d)", 3},  {"Combat (3d)", 4},
                                          {"General (3d)", 5},   {"Ambient (3d)", 6}};
// Must stay equal to the value of the "Ambient (3d)" entry above; CommitValue forces looping for
// this type.
constexpr DWORD kAmbientChannel = 6;

// Describes a sound, as it is named at this moment, for the trigger data. A rename needs one of
// these from before the change and one from after it.
STriggerListedSound ListedSound(const SoundDesc& sound) {
  STriggerListedSound listed;
  listed.id = sound.dwUniqueId;
  listed.group = sound.pszGroup.GetText();
  listed.name = sound.pszName.GetText();
  return listed;
}

// The check box's texts for clear and set.
CString FlagText(bool set) {
  CString text;
  // The text comes from the cell formatter instead of being spelled out here, because CommitValue
  // compares it with the cell's text and then parses it as a kind 1 value.
  const BYTE value = set ? 1 : 0;
  FormatCellValue(&value, 1, text);
  return text;
}

}  // namespace

// Searches by value, since the table is not sorted by it. An unknown value gives an empty text, so
// the cell stays blank.
const char* SoundChannelTypeText(DWORD type) {
  for (const SChannelType& channel : kChannelTypes)
    if (channel.value == type) return channel.text;
  return "";
}

// ---------------------------------------------------------------------------
// The sound list

XXX_BEGIN_MESSAGE_TABLE(CSoundTreeCtrl, CTreeListCtrl)
XXX_ON_WM_KEYDOWN()
XXX_ON_NOTIFY_REFLECT(LVN_ITEMCHANGED, OnItemChanged)
XXX_END_MESSAGE_TABLE()

void CSoundTreeCtrl::Fill(CSoundDescTable* table) {
  // Kept for AddSound and DeleteSound, which do nothing without a table.
  m_pTable = table;
  Init(1, GetTreeStyle(), 0, 14, 14, false, nullptr);
  CRect client;
  GetClientRect(&client);
  // The column leaves room for a vertical scroll bar, so that its appearance does not make the
  // column wider than the visible area.
  InsertColumn(nullptr, 0, "Sounds", client.Width() - GetSystemMetrics(SM_CXVSCROLL));
  m_pBuiltIn = InsertItem(nullptr, "Built in", nullptr, true, kSoundRowFolder, 1, nullptr);
  m_pCustom = InsertItem(nullptr, "Custom", nullptr, true, kSoundRowCustomRoot, 1, nullptr);
  if (table != nullptr) {
    // The folders made so far by their path from "Built in" ("A", "A\B"):
    // the list is new, so a path not met yet needs a new folder, as
    // FindOrAddFolderPath would make it.
    std::unordered_map<std::string, TLitem*> folders;
    // Finds the folder for a group path, making the missing levels. For "A\B" the first round
    // looks up "A" and the second "A\B", whose row gets the text "B", the part of the prefix from
    // start on. Keying by the whole prefix keeps "A\B" and "C\B" apart. An empty group stays
    // directly under "Built in".
    auto folderOf = [&](const char* group) {
      TLitem* parent = m_pBuiltIn;
      if (group == nullptr || *group == '\0') return parent;
      const std::string_view path = group;
      // Sounds of a group met before are answered here without walking the path again.
      const auto whole = folders.find(std::string(path));
      if (whole != folders.end()) return whole->second;
      std::size_t start = 0;
      for (;;) {
        const std::size_t end = path.find('\\', start);
        const std::string prefix(path.substr(0, end));
        auto [it, added] = folders.try_emplace(prefix, nullptr);
        // A prefix that is already in the map has its row, so only new ones insert a folder under
        // the level reached so far.
        if (added) {
          const std::string part = prefix.substr(start);
          it->second = InsertItem(nullptr, part.c_str(), parent, false, kSoundRowFolder, 0, nullptr);
        }
        parent = it->second;
        if (end == std::string_view::npos) return parent;
        start = end + 1;
      }
    };
    for (int i = 0; i < table->GetCount(); ++i) {
      SoundDesc* sound = table->GetByIndex(i);
      if (sound == nullptr) continue;
      // A scenario sound goes directly under "Custom" and its group is ignored.
      TLitem* parent = sound->bMadeInScenario ? m_pCustom : folderOf(sound->pszGroup.GetText());
      TLitem* row = InsertItem(nullptr, sound->pszName.GetText(), parent, false, kSoundRowSound, 0, sound);
      row->SetTextColor(0, sound->IsModified() ? kSoundModifiedColour : GetTextColorOfControl());
    }
  }
  Refresh();
}

// Walks the path one backslash-separated part at a time, descending into the matching child or
// adding it. It searches the rows themselves, so unlike the map in Fill it also works on a list
// that already has folders. Case matters in the comparison, and an empty or null path gives parent
// back.
TLitem* CSoundTreeCtrl::FindOrAddFolderPath(TLitem* parent, const char* path) {
  if (path == nullptr || *path == '\0') return parent;
  const std::string text = path;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\\', start);
    const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    TLitem* found = nullptr;
    for (int i = 0; i < parent->GetChildCount() && found == nullptr; ++i) {
      TLitem* child = parent->GetChild(i);
      // The kind is tested as well, so a sound with the same name as the folder is not taken for
      // it.
      if (child->m_nKind == kSoundRowFolder && std::strcmp(child->GetText(0).GetString(), part.c_str()) == 0)
        found = child;
    }
    if (found == nullptr) found = InsertItem(nullptr, part.c_str(), parent, false, kSoundRowFolder, 0, nullptr);
    parent = found;
    if (end == std::string::npos) return parent;
    start = end + 1;
  }
}

// Matches by the descriptor's address, so two sounds with the same name are still told apart. It
// collects all sound rows on each call.
TLitem* CSoundTreeCtrl::RowOfSound(const SoundDesc* sound) {
  TLitemArray rows;
  CollectByKind(GetRoot(), rows, kSoundRowSound);
  for (TLitem* row : rows)
    if (row->m_pValue == sound) return row;
  return nullptr;
}

// The property list calls this after each accepted edit. A sound without a row is passed over.
void CSoundTreeCtrl::UpdateSoundColour(const SoundDesc* sound) {
  if (TLitem* row = RowOfSound(sound)) {
    row->SetTextColor(0, sound->IsModified() ? kSoundModifiedColour : GetTextColorOfControl());
    Invalidate(FALSE);
  }
}

SoundDesc* CSoundTreeCtrl::AddSound() {
  if (m_pTable == nullptr || m_pCustom == nullptr) return nullptr;
  SoundDesc* sound = m_pTable->CreateSound();
  // The table makes the descriptor and may refuse; no row is added in that case.
  if (sound == nullptr) return nullptr;
  TLitem* row = InsertItem(nullptr, sound->pszName.GetText(), m_pCustom, false, kSoundRowSound, 0, sound);
  row->SetTextColor(0, sound->IsModified() ? kSoundModifiedColour : GetTextColorOfControl());
  if (m_pProperties != nullptr) m_pProperties->ShowSound(sound);
  Refresh();
  // Selected last, when the row exists and the list has been refreshed, so the new sound is ready
  // to be renamed or edited.
  SelectItem(row, (GetTreeStyle() & TLS_SCROLLSELECT) != 0);
  return sound;
}

// Accepts built-in and custom sounds alike. The property list is rebuilt and not just repainted,
// because the reset can change which optional rows belong there, such as those under "Loop" and
// "Channel type".
void CSoundTreeCtrl::ResetSound(TLitem* row) {
  if (row == nullptr || row->m_nKind != kSoundRowSound) return;
  auto* sound = static_cast<SoundDesc*>(row->m_pValue);
  sound->ResetToTemplate();
  if (m_pProperties != nullptr) m_pProperties->ShowSound(sound);
  UpdateSoundColour(sound);
}

// Refuses folders and built-in sounds. The order of the steps matters: triggers first, while the
// descriptor can still be read, then the property rows and the tree row that point at it, and the
// descriptor itself last.
bool CSoundTreeCtrl::DeleteSound(TLitem* row) {
  if (row == nullptr || row->m_nKind != kSoundRowSound) return false;
  auto* sound = static_cast<SoundDesc*>(row->m_pValue);
  if (!sound->bMadeInScenario || m_pTable == nullptr) return false;
  // A null new name tells the trigger data that the sound is going away.
  if (g_pTriggerEditorData != nullptr) g_pTriggerEditorData->RenameSoundInTriggers(ListedSound(*sound), nullptr);
  // Read now, because the row is gone after DeleteItem.
  TLitem* parent = row->m_pParent;
  // The property rows hold addresses of this descriptor's fields and must not outlive it.
  if (m_pProperties != nullptr) m_pProperties->ShowSound(nullptr);
  DeleteItem(row, true);
  if (parent != nullptr && parent != GetRoot()) SelectItem(parent, false);
  m_pTable->RemoveSound(sound);
  return true;
}

// Changes the descriptor, then the trigger texts, then the cell. An unchanged name skips the first
// two, and a row that is no sound just gets its cell text.
void CSoundTreeCtrl::CommitRename(TLitem* row, const char* text) {
  if (row != nullptr && row->m_nKind == kSoundRowSound && text != nullptr) {
    auto* sound = static_cast<SoundDesc*>(row->m_pValue);
    if (std::strcmp(sound->pszName.GetText(), text) != 0) {
      // Taken before the assignment below, since the trigger data needs the old name to find what
      // it must replace.
      const STriggerListedSound old = ListedSound(*sound);
      sound->pszName = text;
      if (g_pTriggerEditorData != nullptr) {
        const STriggerListedSound renamed = ListedSound(*sound);
        g_pTriggerEditorData->RenameSoundInTriggers(old, &renamed);
      }
    }
  }
  // Calls the base class by name; the override of SetCellText would lead straight back here.
  CTreeListCtrl::SetCellText(row, 0, text);
}

// The in-place editor delivers its text here. Column 0 is the sound's name and takes the path that
// also updates the descriptor and the triggers.
void CSoundTreeCtrl::SetCellText(TLitem* item, int column, const char* text) {
  if (column == 0) CommitRename(item, text);
  else CTreeListCtrl::SetCellText(item, column, text);
}

// A folder or no selection at all clears the property list. The kind is checked before the cast,
// because only sound rows carry a descriptor.
void CSoundTreeCtrl::OnSelectionChanged(TLitem* item) {
  CTreeListCtrl::OnSelectionChanged(item);
  if (m_pProperties == nullptr) return;
  m_pProperties->ShowSound(item != nullptr && item->m_nKind == kSoundRowSound ? static_cast<SoundDesc*>(item->m_pValue)
                                                                             : nullptr);
}

void CSoundTreeCtrl::OnContextMenu(TLitem* item, int x, int y) {
  if (item == nullptr) return;
  HMENU menu = nullptr;
  if (item->m_nKind == kSoundRowCustomRoot) {
    menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kSoundMenuAdd, "Add");
  } else if (item->m_nKind == kSoundRowSound) {
    const auto* sound = static_cast<const SoundDesc*>(item->m_pValue);
    menu = CreatePopupMenu();
    // Unusable commands are greyed, not left out: Reset needs a changed sound, Rename a scenario
    // sound.
    AppendMenuA(menu, MF_STRING | (sound->IsModified() ? 0u : MF_GRAYED), kSoundMenuReset, "Reset");
    AppendMenuA(menu, MF_STRING | (sound->bMadeInScenario ? 0u : MF_GRAYED), kSoundMenuRename, "Rename");
  }
  if (menu == nullptr) return;
  // TPM_RETURNCMD makes the call return the chosen command instead of posting it, with 0 when the
  // menu is dismissed. No branch below matches 0.
  const UINT command =
      static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY, x, y, 0, GetSafeHwnd(), nullptr));
  DestroyMenu(menu);
  // The row kind has to be tested before the command, because Add and Reset share the number 1 in
  // their separate menus.
  if (item->m_nKind == kSoundRowCustomRoot) {
    if (command == kSoundMenuAdd) AddSound();
    return;
  }
  if (command == kSoundMenuReset) {
    ResetSound(item);
  } else if (command == kSoundMenuRename) {
    const int row = GetRowOfItem(item);
    // Kind 14 is passed outright, as the row's own kind describes a sound and not its text. The
    // finished text comes back through SetCellText.
    if (row >= 0) CTreeListCtrl::CreateEditor(row, 0, item, 14, 0);
  }
}

void CSoundTreeCtrl::OnItemChanged(NMHDR* /*header*/, LRESULT* result) {
  CheckSelectionChange();
  if (result != nullptr) *result = 0;
}

void CSoundTreeCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  // DeleteSound itself turns away a missing selection, folders and built-in sounds, so no test is
  // needed here.
  if (key == VK_DELETE) DeleteSound(GetSelectedItem());
  CTreeListCtrl::OnKeyDown(key, repeat, flags);
}

// ---------------------------------------------------------------------------
// The property list

XXX_BEGIN_MESSAGE_TABLE(CSoundPropertyCtrl, CTreeListCtrl)
XXX_ON_WM_KEYDOWN()
XXX_END_MESSAGE_TABLE()

CSoundPropertyCtrl::CSoundPropertyCtrl() {
  // The window handle is read when the function is called, since the control has no window yet
  // during construction. Assigning another function replaces the dialog without touching
  // ChooseSample.
  chooseSample = [this](const SSoundItem* entry, SSoundItem* chosen) {
    return RunSelectSoundDialog(GetSafeHwnd(), entry, chosen);
  };
}

// To be called once, after the control has its window: a second call would add the columns and the
// channel types again.
void CSoundPropertyCtrl::Setup() {
  Init(8, 0x100, 0, 0, 0, false, nullptr);
  InsertColumn(nullptr, 0, "Property", 160);
  InsertColumn(nullptr, 1, "Value", 220);
  for (const SChannelType& channel : kChannelTypes) m_ChannelTypes.Add(channel.text, static_cast<int>(channel.value));
}

// The kind decides how the value is shown, parsed and edited: 1 is a flag, 7 a DWORD and 10 a
// float. The value must point to a field of that type and stay valid as long as the row, because
// CommitValue writes through it.
TLitem* CSoundPropertyCtrl::AddRow(const char* name, TLitem* parent, int id, int kind, bool expanded, void* value) {
  TLitem* row = InsertItem(nullptr, name, parent, expanded, kind, 0, value);
  // Set before ShowValue, which recognises the channel type row by this id.
  row->m_nUserData = id;
  ShowValue(row);
  return row;
}

// The channel type is stored as a number but shown as its name. Rows without a value pointer, such
// as "Sounds" and the samples, are left alone; their callers set the text.
void CSoundPropertyCtrl::ShowValue(TLitem* row) {
  if (row == nullptr || m_pSound == nullptr) return;
  if (row->m_nUserData == kSoundPropChannelType) row->SetText(1, SoundChannelTypeText(m_pSound->ChannelType));
  else if (row->m_pValue != nullptr) FormatValue(row, 1, row->m_pValue, row->m_nKind);
}

// Needs a current sound, as the rows take the addresses of its fields.
void CSoundPropertyCtrl::AddDistanceRows(TLitem* channel) {
  AddRow("Min. distance", channel, kSoundPropMinDistance, 10, false, &m_pSound->fMinDistance);
  AddRow("Max. distance", channel, kSoundPropMaxDistance, 10, false, &m_pSound->fMaxDistance);
  AddRow("Cutoff distance", channel, kSoundPropCutoffDistance, 10, false, &m_pSound->fCutoffDistance);
  AddRow("Mute at max. distance", channel, kSoundPropMute, 1, false, &m_pSound->bMuteAtMaxDistance);
}

// Rebuilds the list from nothing. Null leaves it empty, which is also how DeleteSound detaches it
// from a descriptor.
void CSoundPropertyCtrl::ShowSound(SoundDesc* sound) {
  DeleteAllItems();
  // Must precede the AddRow calls, since ShowValue shows nothing while there is no current sound.
  m_pSound = sound;
  if (sound == nullptr) {
    Refresh();
    return;
  }
  AddRow("Volume", nullptr, kSoundPropVolume, 10, false, &sound->fVolume);
  AddRow("Fade in", nullptr, kSoundPropFadeIn, 7, false, &sound->dwFadeIn);
  AddRow("Fade out", nullptr, kSoundPropFadeOut, 7, false, &sound->dwFadeOut);
  TLitem* loop = AddRow("Loop", nullptr, kSoundPropLoop, 1, true, &sound->bLoop);
  // Optional rows exist only while they apply: this one while Loop is set, the distances while the
  // channel type is positional. CommitValue keeps the same rule when either value changes.
  if (sound->bLoop) AddRow("Loop depend on time", loop, kSoundPropLoopDependOnTime, 1, false, &sound->bLoopDependOnTime);
  TLitem* channel = AddRow("Channel type", nullptr, kSoundPropChannelType, 20, true, &sound->ChannelType);
  if (SoundDesc::IsPositional(sound->ChannelType)) AddDistanceRows(channel);
  TLitem* sounds = AddRow("Sounds", nullptr, kSoundPropSounds, 0, true, nullptr);
  // One row per sample, in the order of the array. EntryOfRow relies on the row's position being
  // the sample's index.
  for (const SSoundItem& entry : sound->sounds) {
    TLitem* row = AddRow("Sound", sounds, 0, kSoundRowSample, false, nullptr);
    row->SetText(1, entry.strDisplayName.GetText());
  }
  // The extra last row has no sample behind it; choosing on it appends one.
  AddRow("Sound", sounds, 0, kSoundRowSample, false, nullptr)->SetText(1, kNewSampleText);
  UpdateColours();
  Refresh();
}

// Gives null for a row that does not exist at present, for example a distance of a 2d sound, so
// callers must check. Sample rows are left out, as they all have the id 0.
TLitem* CSoundPropertyCtrl::FindRow(int id) {
  TLitemArray rows;
  CollectSubtree(GetRoot(), rows);
  for (TLitem* row : rows)
    if (row != GetRoot() && row->m_nUserData == id && row->m_nKind != kSoundRowSample) return row;
  return nullptr;
}

TLitem* CSoundPropertyCtrl::SoundsRow() { return FindRow(kSoundPropSounds); }

void CSoundPropertyCtrl::UpdateColours() {
  if (m_pSound == nullptr) return;
  // Indexed by row id minus kSoundPropVolume, so the order must follow ESoundPropertyRow: the
  // channel type has id 34, and 34 - 29 = 5 gives "ChannelType". A new row needs its field name at
  // the same place here.
  static const char* const kFields[] = {"fVolume",     "dwFadeIn",     "dwFadeOut",    "bLoop",
                                        "bLoopDependOnTime", "ChannelType", "fMinDistance", "fMaxDistance",
                                        "fCutoffDistance",   "bMuteAtMaxDistance"};
  // Ends before kSoundPropSounds, so the "Sounds" row keeps its ordinary colour.
  for (int id = kSoundPropVolume; id <= kSoundPropMute; ++id) {
    if (id >= kSoundPropMinDistance && !SoundDesc::IsPositional(m_pSound->ChannelType)) continue;
    if (id == kSoundPropLoopDependOnTime && !m_pSound->bLoop) continue;
    TLitem* row = FindRow(id);
    if (row == nullptr) continue;
    const bool modified = m_pSound->IsFieldModified(kFields[id - kSoundPropVolume]);
    row->SetTextColor(0, modified ? kSoundModifiedColour : GetTextColorOfControl());
  }
  Invalidate(FALSE);
}

// Pairs a row with the sample at the same position. With two samples there are three rows:
// positions 0 and 1 give entries, and position 2, the "..." row, lies past the array and gives
// null. The pointer leads into the array, so do not keep it over an append or a removal.
SSoundItem* CSoundPropertyCtrl::EntryOfRow(TLitem* row) {
  TLitem* sounds = SoundsRow();
  if (m_pSound == nullptr || row == nullptr || sounds == nullptr || row->m_pParent != sounds) return nullptr;
  for (int i = 0; i < sounds->GetChildCount() && i < m_pSound->sounds.GetCount(); ++i)
    if (sounds->GetChild(i) == row) return &m_pSound->sounds[i];
  return nullptr;
}

bool CSoundPropertyCtrl::ChooseSample(TLitem* row) {
  TLitem* sounds = SoundsRow();
  if (m_pSound == nullptr || row == nullptr || row->m_pParent != sounds || !chooseSample) return false;
  // The editing state lasts for the whole modal choice and is cleared below for OK and Cancel
  // alike.
  SetEditing(true);
  SSoundItem* entry = EntryOfRow(row);
  SSoundItem chosen;
  const bool ok = chooseSample(entry, &chosen);
  if (ok) {
    // With two samples the "..." row is at position 2. The append makes entry 2, this row takes
    // its text, and a fresh "..." row follows at position 3, so rows and entries still match.
    if (entry == nullptr) {
      m_pSound->AppendSound(SSoundItem());
      // Fetched after the append, because the element did not exist before it.
      entry = &m_pSound->sounds[m_pSound->sounds.GetCount() - 1];
      AddRow("Sound", sounds, 0, kSoundRowSample, false, nullptr)->SetText(1, kNewSampleText);
    }
    *entry = chosen;
    row->SetText(1, entry->strDisplayName.GetText());
    UpdateColours();
    if (m_pTree != nullptr) m_pTree->UpdateSoundColour(m_pSound);
    Refresh();
  }
  SetEditing(false);
  return ok;
}

// Removes the sample and its row together, which keeps the later rows at the positions of their
// samples. The "..." row has no entry and so cannot be deleted.
bool CSoundPropertyCtrl::DeleteSelectedEntry() {
  TLitem* row = GetSelectedItem();
  SSoundItem* entry = EntryOfRow(row);
  if (entry == nullptr) return false;
  // Worked out before RemoveAt, while the pointer still refers to this element.
  const int index = static_cast<int>(entry - &m_pSound->sounds[0]);
  m_pSound->sounds.RemoveAt(index);
  TLitem* parent = row->m_pParent;
  DeleteItem(row, true);
  SelectItem(parent, false);
  UpdateColours();
  if (m_pTree != nullptr) m_pTree->UpdateSoundColour(m_pSound);
  return true;
}

// Each case checks the text before it writes, so a refused value leaves the descriptor as it was.
// The shared steps after the switch show the stored value and bring the colours up to date.
bool CSoundPropertyCtrl::CommitValue(TLitem* row, const char* text) {
  if (row == nullptr || text == nullptr || m_pSound == nullptr) return false;
  if (row->GetText(1).Str() == text) return false;
  SoundDesc& sound = *m_pSound;
  const int id = row->m_nUserData;
  switch (id) {
    case kSoundPropVolume:
    case kSoundPropMinDistance:
    case kSoundPropMaxDistance:
    case kSoundPropCutoffDistance: {
      // NaN until read: a text that is no number fails the range check.
      float value = std::numeric_limits<float>::quiet_NaN();
      // Volume runs from 0 to 1 and distances from 1 to 10000, so "1.5" is refused as a volume but
      // accepted as a distance. CreateEditor gives its editor the same limits; change both
      // together.
      const float low = id == kSoundPropVolume ? 0.0f : 1.0f;
      const float high = id == kSoundPropVolume ? 1.0f : 10000.0f;
      if (!ParseCellValue(text, 10, &value) || !(value >= low && value <= high)) return false;
      *static_cast<float*>(row->m_pValue) = value;
      break;
    }
    case kSoundPropFadeIn:
    case kSoundPropFadeOut: {
      DWORD value = 0;
      if (!ParseCellValue(text, 7, &value) || value > kSoundFadeMax) return false;
      *static_cast<DWORD*>(row->m_pValue) = value;
      break;
    }
    case kSoundPropLoop:
    case kSoundPropLoopDependOnTime:
    case kSoundPropMute: {
      BYTE value = 0;
      if (!ParseCellValue(text, 1, &value) || value > 1) return false;
      *static_cast<bool*>(row->m_pValue) = value != 0;
      if (id == kSoundPropLoop) {
        if (sound.bLoop) {
          // Guards against a second child row when the flag is set again.
          if (!row->HasChildren())
            AddRow("Loop depend on time", row, kSoundPropLoopDependOnTime, 1, false, &sound.bLoopDependOnTime);
        } else {
          // The dependent flag is cleared along with its row, so it cannot stay set where the user
          // no longer sees it.
          sound.bLoopDependOnTime = false;
          DeleteChildren(row, false);
        }
      }
      break;
    }
    case kSoundPropChannelType: {
      int value = 0;
      // Only a text from the channel type list is accepted.
      if (!m_ChannelTypes.FindValue(text, &value)) return false;
      sound.ChannelType = static_cast<DWORD>(value);
      if (SoundDesc::IsPositional(sound.ChannelType)) {
        // A change between two positional types keeps the existing rows and their distances.
        if (!row->HasChildren()) AddDistanceRows(row);
        if (sound.ChannelType == kAmbientChannel) {
          // Ambient sounds always loop. Committing through the Loop row also adds its child row,
          // which the lines below then fill in. If Loop is set already, that child is there and
          // nothing needs to change.
          if (TLitem* loop = FindRow(kSoundPropLoop)) CommitValue(loop, FlagText(true));
          sound.bLoopDependOnTime = true;
          ShowValue(FindRow(kSoundPropLoopDependOnTime));
        }
      } else {
        // A type without a position goes back to fixed distances and loses their rows. Going from
        // Combat to UI and back therefore shows 1400, 10000 and 2000, not the values entered
        // earlier.
        sound.fMinDistance = 1400.0f;
        sound.fMaxDistance = 10000.0f;
        sound.fCutoffDistance = 2000.0f;
        sound.bMuteAtMaxDistance = false;
        DeleteChildren(row, false);
      }
      break;
    }
    // The "Sounds" row and the samples take no text; samples change through ChooseSample.
    default: return false;
  }
  ShowValue(row);
  UpdateColours();
  if (m_pTree != nullptr) m_pTree->UpdateSoundColour(m_pSound);
  Refresh();
  if (id == kSoundPropChannelType && sound.ChannelType == kAmbientChannel) SelectItem(row, false);
  return true;
}

void CSoundPropertyCtrl::SetCellText(TLitem* item, int column, const char* text) {
  if (column == 1) CommitValue(item, text);
  else CTreeListCtrl::SetCellText(item, column, text);
}

// Only the Value column can be edited. The channel type is tested before the switch because it is
// recognised by its id and opens a list.
CWnd* CSoundPropertyCtrl::CreateEditor(int row, int column, TLitem* item, int kind, UINT modifiers) {
  if (column != 1 || item == nullptr || m_pSound == nullptr) return nullptr;
  if (item->m_nUserData == kSoundPropChannelType) return OpenListEditor(row, column, item, &m_ChannelTypes, false);
  switch (kind) {
    case 7: {
      SetEditing(true);
      return OpenUnsignedEditor(row, column, item, *static_cast<DWORD*>(item->m_pValue), 0, kSoundFadeMax);
    }
    case 10: {
      SetEditing(true);
      const bool volume = item->m_nUserData == kSoundPropVolume;
      return OpenFloatEditor(row, column, item, *static_cast<float*>(item->m_pValue), volume ? 0.0f : 1.0f,
                             volume ? 1.0f : 10000.0f);
    }
    case kSoundRowSample:
      // The choice runs in its own modal dialog and is stored there, so there is no in-place
      // editor to return.
      ChooseSample(item);
      return nullptr;
    default: return CTreeListCtrl::CreateEditor(row, column, item, kind, modifiers);
  }
}

void CSoundPropertyCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  // On a property row or the "..." row this does nothing, because EntryOfRow gives null.
  if (key == VK_DELETE) DeleteSelectedEntry();
  CTreeListCtrl::OnKeyDown(key, repeat, flags);
}

// ---------------------------------------------------------------------------
// The dialog

XXX_BEGIN_MESSAGE_TABLE(CSoundEditorDlg, CDialog)
XXX_ON_COMMAND(kSoundEditorHelpCommand, OnHelp)
XXX_END_MESSAGE_TABLE()

CSoundEditorDlg::CSoundEditorDlg() : CDialog(kSoundEditorTemplate, nullptr) {
  // Each list calls the other through these pointers. Both are members of the dialog and so live
  // equally long.
  m_Tree.m_pProperties = &m_Properties;
  m_Properties.m_pTree = &m_Tree;
}

void CSoundEditorDlg::DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }

BOOL CSoundEditorDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Both controls must be attached before Fill and Setup, which insert columns and rows into their
  // windows.
  m_Tree.SubclassControl(kSoundEditorTree, this);
  m_Properties.SubclassControl(kSoundEditorProperties, this);
  m_Tree.Fill(EditorSoundTable());
  m_Properties.Setup();
  return TRUE;
}

void RunSoundEditorDialog() {
  CSoundEditorDlg dialog;
  dialog.DoModal();
}

void IPropertySheets::SoundEditor(CEditorView* /*view*/) { RunSoundEditorDialog(); }
