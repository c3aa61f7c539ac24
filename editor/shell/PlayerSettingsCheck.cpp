// The players' check before a save, its report dialog and the start
// locations generated from the players' entities.
#include "editor/shell/PlayerSettingsCheck.h"

#include <string>

#include "core/controlkit/ControlKit.h"
#include "editor/data/EditorDrawModes.h"
#include "editor/shell/DimensionGrid.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorMain.h"
#include "editor/tools/PropertyChanges.h"
#include "game/players/Player.h"
#include "gamedata/entities/EntityType.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32Windows.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/scenario/Scenario.h"

namespace {

// Checks the player slots against the entities in the world and offers to repair what it finds.
// CheckPlayerSettings counts the entities per slot once, then runs three tests in order: slots of
// type None that are in use, slots without a start location, and the main base rule when the
// scenario uses no settings of its own. The first two open the report dialog, whose second button
// leads to Actions() or to GenerateStartLocations. Counting and generation both draw on
// NextCountedEntity, so they pass over the same types. A start location whose iX is -1 counts as
// absent.
IPlayerCheckActions g_DefaultActions;
IPlayerCheckActions* g_pActions = nullptr;
IPlayerCheckActions& Actions() { return g_pActions != nullptr ? *g_pActions : g_DefaultActions; }

// The report dialog's texts (empty caption or button: the resource's own).
struct SPlayerReport {
  std::string text;
  std::string caption;
  std::string button;
  // While false, the dialog disables its second button and adds the cannot-generate text, so a
  // report whose button does something else has to set it to true.
  bool generationPossible = false;
};

// The table's record of a slot carries the slot's code.
bool IsNeutralSlot(int slot) { return slot == kNeutralPassiveSlot || slot == kNeutralHostileSlot; }
DWORD SlotType(int slot) { return CPlayer::Get(slot)->ScenarioDefinition().dwType; }
const char* SlotName(int slot) { return CPlayer::Get(slot)->ScenarioDefinition().szName; }

INT_PTR ReportProc(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  if (message == WM_INITDIALOG) return TRUE;
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  if (id == IDOK || id == IDCANCEL) {
    EndDialog(dialog, 1);
    return TRUE;
  }
  if (id == kPlayerReportSecondButton) {
    EndDialog(dialog, kPlayerReportSecondButton);
    return TRUE;
  }
  return FALSE;
}

// Fills the controls from the report in lParam and leaves the buttons to ReportProc. The report
// lives on the caller's stack, which is enough because the dialog is modal.
INT_PTR ReportDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_INITDIALOG) return ReportProc(dialog, message, wParam, lParam);
  const SPlayerReport& report = *reinterpret_cast<const SPlayerReport*>(lParam);
  WXCenterWindow(dialog, nullptr);
  // Report lines are appended with a leading line feed, so the first character is dropped to keep
  // the text from opening with a blank line.
  std::string text = report.text.size() > 1 ? report.text.substr(1) : std::string();
  if (!report.generationPossible) {
    text += kPlayerCantGenerateText;
    EnableWindow(GetDlgItem(dialog, kPlayerReportSecondButton), FALSE);
  }
  std::string shown;
  shown.reserve(text.size() + 16);
  for (char c : text) {
    if (c == '\n') shown += '\r';
    shown += c;
  }
  SetDlgItemTextA(dialog, kPlayerReportText, shown.c_str());
  if (!report.caption.empty()) SetWindowTextA(dialog, report.caption.c_str());
  if (!report.button.empty()) SetDlgItemTextA(dialog, kPlayerReportSecondButton, report.button.c_str());
  return TRUE;
}

// Gives 1 for OK or closing and the second button's id for that button. A dialog that could not be
// made gives neither, so callers compare with the second button's id and treat the rest as no
// repair.
INT_PTR ShowReport(HWND parent, const SPlayerReport& report) {
  return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kPlayerReportDialog), parent, ReportDialogProc,
                         reinterpret_cast<LPARAM>(&report));
}

}  // namespace

void IPlayerCheckActions::EditPlayerProperties(CEditorDocument& /*document*/) {
  EditorCommandTargets().RunCommand(40105);
}
void IPlayerCheckActions::UseScenarioSettings(CEditorDocument& document) {
  // With a view the switch is an undoable action (with the player block).
  if (document.GetView() != nullptr) {
    ScenarioPropertiesAction().UseScenarioSettings(document.GetView());
    return;
  }
  // Without a view there is no undoable action, so the flag is set directly and the document has
  // to be marked modified here.
  document.m_ucUseScenarioSettings = 1;
  document.MarkModified();
}
// The pointer is kept, not owned: the object must live until another call replaces it.
void SetPlayerCheckActions(IPlayerCheckActions* actions) { g_pActions = actions; }

// Moves the caller's iterator forward, so one walk keeps one iterator and a second walk needs a
// new one. An entity without a type passes the flag test and is returned.
SEntity* NextPlacedEntity(SEntitySlotIterator& iterator, bool skipHidden) {
  while (SEntity* entity = iterator.Next()) {
    if (entity->Id.kind < 1 || entity->Id.kind > 4) continue;
    if (entity->pType != nullptr && (entity->pType->dwFlags & kPlacedEntityExcludedFlag) != 0) continue;
    if (skipHidden && IsEntityInDrawMode(entity, kDrawNone)) continue;
    return entity;
  }
  return nullptr;
}

// Untyped entities come through here too, so callers must test pType before reading it.
SEntity* NextCountedEntity(SEntitySlotIterator& iterator, bool skipHidden) {
  while (SEntity* entity = NextPlacedEntity(iterator, skipHidden))
    if (entity->pType == nullptr || (entity->pType->dwFlags & kCountedEntityExcludedFlag) == 0) return entity;
  return nullptr;
}

SStartLocation GetEntityStartLocation(const SEntity& entity) {
  SStartLocation location;
  location.iX = entity.spPos.x;
  location.iY = entity.spPos.y;
  // An entity that stands on no world place gets map 0.
  location.dwMapId = entity.pWorldPlace != nullptr
                         ? DimensionGrid::FromWorld(static_cast<SWorld*>(entity.pWorldPlace))->GetMapId()
                         : 0;
  return location;
}

bool IsStartBuildingTypeIndex(DWORD typeIndex) {
  switch (typeIndex) {
    case 50:
    case 63:
    case 98:
    case 103320012:
    case 213420013:
      return true;
    default:
      return false;
  }
}

// Slots that already have a start location are left alone, and a slot that owns no typed entity
// keeps its -1.
void GenerateStartLocations(CEditorDocument& document) {
  for (int slot = 0; slot < kPlayerCheckSlots; ++slot) {
    if (IsNeutralSlot(slot) || SlotType(slot) == kPlayerTypeNoneKind) continue;
    SStartLocation& start = document.m_aStartLocations[slot];
    if (start.iX != -1) continue;
    const SEntity* building = nullptr;
    const SEntity* other = nullptr;
    const SEntity* chosen = nullptr;
    // The walk is used up for each slot, so it starts afresh here.
    SEntitySlotIterator walk(nullptr);
    while (const SEntity* entity = NextCountedEntity(walk, false)) {
      if (entity->Owner != slot || entity->pType == nullptr) continue;
      if (IsStartBuildingTypeIndex(entity->pType->etiIndex.dwUniqueId)) {
        chosen = entity;
        // A start building ends the search at once. If a slot owns a unit, then a building of
        // cType 2, then type index 50, the last one is chosen although both others came first.
        break;
      }
      if (entity->pType->cType == 2) {
        if (building == nullptr) building = entity;
      } else if (other == nullptr) {
        other = entity;
      }
    }
    if (chosen == nullptr) chosen = building != nullptr ? building : other;
    if (chosen != nullptr) start = GetEntityStartLocation(*chosen);
  }
  document.MarkModified();
  document.RedrawViews(false);
}

// A reported problem makes the result false even when its repair was carried out, so the check has
// to be run again to pass.
bool CheckPlayerSettings(HWND parent, CEditorDocument& document) {
  int owned[kPlayerCheckSlots] = {};
  int mainBases[kPlayerCheckSlots] = {};
  {
    SEntitySlotIterator walk(nullptr);
    while (const SEntity* entity = NextCountedEntity(walk, false)) {
      // Keeps the index inside the two 14-entry arrays.
      if (entity->Owner >= kPlayerCheckSlots) continue;
      ++owned[entity->Owner];
      if (entity->pType != nullptr && entity->pType->etiIndex.dwUniqueId == kMainBaseTypeIndex)
        ++mainBases[entity->Owner];
    }
  }
  bool valid = true;

  SPlayerReport report;
  // The second button edits the player properties here, so it must stay enabled.
  report.generationPossible = true;
  for (int slot = 0; slot < kPlayerCheckSlots; ++slot) {
    if (IsNeutralSlot(slot) || SlotType(slot) != kPlayerTypeNoneKind) continue;
    if (owned[slot] > 0) {
      report.text += std::string("\n'") + SlotName(slot) + kPlayerNoneOwnsText;
    } else if (document.m_aStartLocations[slot].iX != -1) {
      report.text += std::string("\n'") + SlotName(slot) + kPlayerNoneStartText;
    }
  }
  if (!report.text.empty()) {
    valid = false;
    report.caption = kPlayerInvalidCaption;
    report.button = kPlayerChangeNowButton;
    if (ShowReport(parent, report) == kPlayerReportSecondButton) Actions().EditPlayerProperties(document);
  }

  // Starts an empty report with the generation flag false again. The slot types are read anew
  // below, since the property sheet may have changed them, while the entity counts are those taken
  // at the start.
  report = SPlayerReport{};
  for (int slot = 0; slot < kPlayerCheckSlots; ++slot) {
    if (IsNeutralSlot(slot) || SlotType(slot) == kPlayerTypeNoneKind) continue;
    if (document.m_aStartLocations[slot].iX != -1) continue;
    report.text += std::string("\n'") + SlotName(slot) + kPlayerNoStartText;
    // One listed slot with entities is enough to offer generation; the others stay without a
    // location.
    if (owned[slot] > 0) report.generationPossible = true;
  }
  if (!report.text.empty()) {
    valid = false;
    if (ShowReport(parent, report) == kPlayerReportSecondButton) GenerateStartLocations(document);
  }

  if (document.m_ucUseScenarioSettings == 0) {
    for (int slot = 0; slot < kPlayerCheckSlots; ++slot) {
      if (IsNeutralSlot(slot)) continue;
      const DWORD type = SlotType(slot);
      if (type != kEditorUserKindA && type != kEditorUserKindB) continue;
      // Exactly one entity, and that one a main base. A main base plus one unit gives owned 2 and
      // mainBases 1, which fails.
      if (owned[slot] == 1 && mainBases[slot] == 1) continue;
      if (MessageBoxA(parent, kPlayerScenarioModeText, kEditorTitle, MB_YESNO | MB_ICONQUESTION) == IDYES) {
        // Accepting the switch leaves the result as the earlier tests set it; declining makes it
        // false.
        Actions().UseScenarioSettings(document);
      } else {
        valid = false;
      }
      // The answer concerns the whole scenario, so the first failing slot asks and the rest are
      // not looked at.
      break;
    }
  }
  return valid;
}

bool IEditorDocumentShell::CheckPlayerSettings(CEditorDocument& document) {
  // The leading :: reaches the free function; without it the member of the same name would be
  // found.
  return ::CheckPlayerSettings(document.mainWindow, document);
}
