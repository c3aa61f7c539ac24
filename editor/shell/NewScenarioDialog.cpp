// The new-scenario dialog: its lists, check boxes and spinners, the
// filtering of tile sets and terrains by the chosen season, and the size it
// answers.
#include "editor/shell/NewScenarioDialog.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "core/controlkit/BoundControls.h"
#include "core/controlkit/ControlKit.h"
#include "core/controlkit/SpinControl.h"
#include "core/errors/ResultCodes.h"
#include "editor/data/EditorMap.h"
#include "editor/shell/EditorCommands.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorSettingsArchive.h"
#include "editor/shell/EditorView.h"
#include "gamedata/tables/GameData.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32Kernel.h"
#include "platform/win32/Win32ListControls.h"
#include "platform/win32/Win32Windows.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"
#include "world/scenario/Scenario.h"

namespace {

// The dialog's working state; the settings take it over on OK only.
struct SNewScenarioState {
  // Set when the caller wants no season back: the caption changes, the season list is disabled and
  // the remembered season is not written.
  bool mapMode = false;
  bool square = true;
  bool custom = false;
  // The bound spinner rows point at these two numbers, and WXReadBoundValues fills them in Accept.
  DWORD customWidth = 256;
  DWORD customHeight = 256;
  // Width, height and a blank last row, since WXBindControls gets no count. The rows live in the
  // state so that they last as long as the dialog.
  SWXControlBinding rows[3];
  // What OK answers.
  LONG width = 0;
  LONG height = 0;
  DWORD tilesetId = 0;
  DWORD terrainId = 0;
  DWORD seasonId = 0;
};

// May be null for a tag the settings lack; reading then gives the fallback and Remember does
// nothing.
SSettingValue* Remembered(DWORD tag) { return EditorSetting(10, tag); }
DWORD RememberedNumber(DWORD tag, DWORD fallback) {
  const SSettingValue* value = Remembered(tag);
  return value != nullptr ? value->number : fallback;
}
void Remember(DWORD tag, DWORD number) {
  if (SSettingValue* value = Remembered(tag)) value->number = number;
}

// Null until WM_INITDIALOG has stored the pointer; Windows sends a dialog some messages, such as
// WM_SETFONT, before that.
SNewScenarioState* StateOf(HWND dialog) {
  return reinterpret_cast<SNewScenarioState*>(GetWindowLongPtrA(dialog, DWLP_USER));
}

void Enable(HWND dialog, int id, bool on) { EnableWindow(GetDlgItem(dialog, id), on ? TRUE : FALSE); }

int ListSelection(HWND dialog, int id) {
  const LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
  // No selection answers a negative index and becomes 0; the upper bound keeps the result a valid
  // index into kNewScenarioPresetSizes.
  return index < 0 ? 0 : static_cast<int>(std::min<LRESULT>(index, kNewScenarioPresetCount - 1));
}

DWORD SpinValue(HWND dialog, int spin) {
  // Stays 0 if the control does not answer.
  DWORD value = 0;
  SendDlgItemMessageA(dialog, spin, WX_SPIN_GETVALUE, 0, reinterpret_cast<LPARAM>(&value));
  return value;
}
void SetSpinValue(HWND dialog, int spin, DWORD value) {
  SendDlgItemMessageA(dialog, spin, WX_SPIN_SETVALUE, 0, reinterpret_cast<LPARAM>(&value));
}

// The spinners follow the lists and check boxes.
void Synchronise(HWND dialog, const SNewScenarioState& s) {
  if (s.custom) {
    // With a custom size the lists are ignored; the height spinner copies the width only while the
    // square box is ticked.
    if (s.square) SetSpinValue(dialog, kNewScenarioCustomHeightSpin, SpinValue(dialog, kNewScenarioCustomWidthSpin));
    return;
  }
  const int widthIndex = ListSelection(dialog, kNewScenarioWidthList);
  // Must come before the height list is read below, so that a square size gives both spinners the
  // same preset. CB_SETCURSEL sends no CBN_SELCHANGE, so this does not call back into Synchronise.
  if (s.square) SendDlgItemMessageA(dialog, kNewScenarioHeightList, CB_SETCURSEL, static_cast<WPARAM>(widthIndex), 0);
  SetSpinValue(dialog, kNewScenarioCustomWidthSpin, static_cast<DWORD>(kNewScenarioPresetSizes[widthIndex]));
  SetSpinValue(dialog, kNewScenarioCustomHeightSpin,
               static_cast<DWORD>(kNewScenarioPresetSizes[ListSelection(dialog, kNewScenarioHeightList)]));
}

// Of the four size inputs only those that count are enabled. Custom and square together leave just
// the width spinner; neither of them leaves both lists.
void EnableSizeControls(HWND dialog, const SNewScenarioState& s) {
  Enable(dialog, kNewScenarioWidthList, !s.custom);
  Enable(dialog, kNewScenarioHeightList, !s.custom && !s.square);
  Enable(dialog, kNewScenarioCustomWidth, s.custom);
  Enable(dialog, kNewScenarioCustomWidthSpin, s.custom);
  Enable(dialog, kNewScenarioCustomHeight, s.custom && !s.square);
  Enable(dialog, kNewScenarioCustomHeightSpin, s.custom && !s.square);
}

// The item data of a list's selection, or fallback when nothing is chosen.
DWORD SelectedData(HWND dialog, int id, bool listBox, DWORD fallback) {
  const LRESULT index = SendDlgItemMessageA(dialog, id, listBox ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
  // List boxes and combo boxes both answer a negative index when nothing is selected.
  if (index < 0) return fallback;
  return static_cast<DWORD>(
      SendDlgItemMessageA(dialog, id, listBox ? LB_GETITEMDATA : CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// Selects the item whose data is the value, else the first.
void SelectByData(HWND dialog, int id, bool listBox, DWORD value) {
  const LRESULT count = SendDlgItemMessageA(dialog, id, listBox ? LB_GETCOUNT : CB_GETCOUNT, 0, 0);
  // In an empty list -1 clears the selection. With duplicate data the first match wins.
  LRESULT chosen = count > 0 ? 0 : -1;
  for (LRESULT i = 0; i < count; ++i)
    if (static_cast<DWORD>(SendDlgItemMessageA(dialog, id, listBox ? LB_GETITEMDATA : CB_GETITEMDATA,
                                               static_cast<WPARAM>(i), 0)) == value) {
      chosen = i;
      break;
    }
  SendDlgItemMessageA(dialog, id, listBox ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
}

int AddItem(HWND dialog, int id, bool listBox, const char* text, DWORD data) {
  const LRESULT index = SendDlgItemMessageA(dialog, id, listBox ? LB_ADDSTRING : CB_ADDSTRING, 0,
                                            reinterpret_cast<LPARAM>(text != nullptr ? text : ""));
  // The data goes to the index the control answered, since a sorted list may insert the text
  // anywhere. A failed add answers a negative index and gets no data.
  if (index >= 0)
    SendDlgItemMessageA(dialog, id, listBox ? LB_SETITEMDATA : CB_SETITEMDATA, static_cast<WPARAM>(index),
                        static_cast<LPARAM>(data));
  return static_cast<int>(index);
}

int SelectedSeasonIndex(HWND dialog) {
  return SeasonIndexOfId(SelectedData(dialog, kNewScenarioSeasonList, false, 0));
}

// Rebuilds the terrain list from the chosen tile set and season, so both must be selected first.
// Without a tile set the list ends up empty. The terrain to keep is selected again if it is still
// listed, else the first.
void FillTerrains(HWND dialog, DWORD keepTerrain) {
  SendDlgItemMessageA(dialog, kNewScenarioTerrainList, LB_RESETCONTENT, 0, 0);
  const LRESULT tilesetIndex = SendDlgItemMessageA(dialog, kNewScenarioTilesetList, CB_GETCURSEL, 0, 0);
  if (tilesetIndex >= 0) {
    const int season = SelectedSeasonIndex(dialog);
    const STileset* tileset = g_GameData.m_Tilesets.FindTileset(SelectedData(dialog, kNewScenarioTilesetList, false, 0));
    if (tileset != nullptr)
      for (int i = 0; i < tileset->TerrainReferences.GetCount(); ++i) {
        const STerrain* terrain = tileset->TerrainReferences[i];
        if (terrain != nullptr && TerrainExistsInSeason(*terrain, season))
          AddItem(dialog, kNewScenarioTerrainList, true, terrain->pszName.GetText(), terrain->dwId);
      }
  }
  SelectByData(dialog, kNewScenarioTerrainList, true, keepTerrain);
}

// The tile sets offered in the selected season, then their terrains; OK
// only while a tile set is listed.
void FillTilesets(HWND dialog, DWORD keepTileset, DWORD keepTerrain) {
  const int season = SelectedSeasonIndex(dialog);
  SendDlgItemMessageA(dialog, kNewScenarioTilesetList, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < g_GameData.m_Tilesets.GetNumTilesets(); ++i) {
    const STileset* tileset = g_GameData.m_Tilesets.GetTileset(i);
    // Tile sets with flag bit 0 set are never offered.
    if ((tileset->dwFlags & 1u) != 0) continue;
    // A mask of 0 means no season limit. Otherwise bit n stands for season index n: mask 0x05
    // admits seasons 0 and 2, while season 1 tests 0x02 and is refused. An index outside 0 to 7
    // admits only the unlimited sets and keeps the shift within the mask's eight bits.
    if (tileset->ucInSeason != 0 && (season < 0 || season > 7 || (tileset->ucInSeason & (1u << season)) == 0))
      continue;
    AddItem(dialog, kNewScenarioTilesetList, false, tileset->pszName.GetText(), tileset->dwId);
  }
  // The tile set must be selected before FillTerrains, which reads it from the list.
  SelectByData(dialog, kNewScenarioTilesetList, false, keepTileset);
  FillTerrains(dialog, keepTerrain);
  Enable(dialog, IDOK, SendDlgItemMessageA(dialog, kNewScenarioTilesetList, CB_GETCOUNT, 0, 0) > 0);
}

// Fills the dialog in the order its parts depend on each other: state, bound spinners, size lists
// and boxes, season, then tile sets and terrains. False means the binding failed, and the caller
// closes the dialog.
bool Open(HWND dialog, SNewScenarioState* s) {
  // Stored first, so that notifications the controls send during the set-up find the state.
  SetWindowLongPtrA(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(s));
  if (s->mapMode) SetWindowTextA(dialog, kNewMapCaption);
  const int spins[2] = {kNewScenarioCustomWidthSpin, kNewScenarioCustomHeightSpin};
  DWORD* values[2] = {&s->customWidth, &s->customHeight};
  for (int i = 0; i < 2; ++i) {
    SWXControlBinding& row = s->rows[i];
    row = SWXControlBinding{};
    row.id = spins[i];
    row.minimum = static_cast<float>(kNewScenarioMinSize);
    row.maximum = static_cast<float>(kNewScenarioMaxSize);
    row.step = static_cast<float>(kNewScenarioSizeStep);
    row.valueType = WX_VALUE_DWORD;
    row.variable = values[i];
  }
  s->rows[2] = SWXControlBinding{};
  if (!WXBindControls(dialog, s->rows)) return false;
  WXCenterWindow(dialog, nullptr);

  // Stored indices are capped, so a number from the settings that is too large selects the last
  // preset.
  const int remembered[2] = {
      static_cast<int>(std::min<DWORD>(RememberedNumber(kNewScenarioWidthIndexTag, 0), kNewScenarioPresetCount - 1)),
      static_cast<int>(std::min<DWORD>(RememberedNumber(kNewScenarioHeightIndexTag, 0), kNewScenarioPresetCount - 1))};
  const int lists[2] = {kNewScenarioWidthList, kNewScenarioHeightList};
  for (int i = 0; i < 2; ++i) {
    SendDlgItemMessageA(dialog, lists[i], CB_SETEXTENDEDUI, TRUE, 0);
    for (LONG size : kNewScenarioPresetSizes) {
      char text[16];
      std::snprintf(text, sizeof text, "%ld", static_cast<long>(size));
      SendDlgItemMessageA(dialog, lists[i], CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendDlgItemMessageA(dialog, lists[i], CB_SETCURSEL, static_cast<WPARAM>(remembered[i]), 0);
  }
  CheckDlgButton(dialog, kNewScenarioCustom, s->custom ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(dialog, kNewScenarioSquare, s->square ? BST_CHECKED : BST_UNCHECKED);
  EnableSizeControls(dialog, *s);
  // Runs once the lists have their selection. Without a custom size it replaces the spinners'
  // remembered numbers with the chosen presets.
  Synchronise(dialog, *s);

  for (int i = 0; i < g_GameData.m_Seasons.GetCount(); ++i) {
    const SSeason* season = g_GameData.m_Seasons.GetAt(i);
    AddItem(dialog, kNewScenarioSeasonList, false, season->szName, season->dwUniqueId);
  }
  // The season must be selected before FillTilesets, which filters by it.
  SelectByData(dialog, kNewScenarioSeasonList, false, RememberedNumber(kNewScenarioSeasonTag, 0));
  // A new map keeps the remembered season, or the first one listed if that is not found; the
  // disabled list still shows it and still filters.
  if (s->mapMode) Enable(dialog, kNewScenarioSeasonList, false);
  if (g_GameData.m_Tilesets.GetNumTilesets() > 0)
    FillTilesets(dialog, RememberedNumber(kNewScenarioTilesetTag, 0), RememberedNumber(kNewScenarioTerrainTag, 0));
  else
    Enable(dialog, IDOK, false);
  return true;
}

// Reads the controls into the state, remembers the choices and closes with 1. Cancel skips all of
// this, so the settings stay as they were.
void Accept(HWND dialog, SNewScenarioState* s) {
  // Copies the spinners into customWidth and customHeight; it must come before they are read
  // below.
  WXReadBoundValues(dialog);
  const int widthIndex = ListSelection(dialog, kNewScenarioWidthList);
  const int heightIndex = ListSelection(dialog, kNewScenarioHeightList);
  const LONG customWidth = std::clamp<LONG>(static_cast<LONG>(s->customWidth), kNewScenarioMinSize, kNewScenarioMaxSize);
  const LONG customHeight =
      std::clamp<LONG>(static_cast<LONG>(s->customHeight), kNewScenarioMinSize, kNewScenarioMaxSize);
  s->width = s->custom ? customWidth : kNewScenarioPresetSizes[widthIndex];
  // Square wins over both height inputs: with custom and square ticked and 256 in the width
  // spinner the size is 256 by 256, whatever the height spinner holds.
  s->height = s->square ? s->width : s->custom ? customHeight : kNewScenarioPresetSizes[heightIndex];
  s->tilesetId = SelectedData(dialog, kNewScenarioTilesetList, false, 0);
  s->terrainId = SelectedData(dialog, kNewScenarioTerrainList, true, 0);
  s->seasonId = SelectedData(dialog, kNewScenarioSeasonList, false, RememberedNumber(kNewScenarioSeasonTag, 0));
  Remember(kNewScenarioSquareTag, s->square ? 1 : 0);
  Remember(kNewScenarioCustomTag, s->custom ? 1 : 0);
  Remember(kNewScenarioWidthIndexTag, static_cast<DWORD>(widthIndex));
  Remember(kNewScenarioHeightIndexTag, static_cast<DWORD>(heightIndex));
  // The final size is stored even when it came from a preset, and the next opening reads it as the
  // custom size.
  Remember(kNewScenarioWidthTag, static_cast<DWORD>(s->width));
  Remember(kNewScenarioHeightTag, static_cast<DWORD>(s->height));
  Remember(kNewScenarioTilesetTag, s->tilesetId);
  Remember(kNewScenarioTerrainTag, s->terrainId);
  if (!s->mapMode) Remember(kNewScenarioSeasonTag, s->seasonId);
  EndDialog(dialog, 1);
}

INT_PTR NewScenarioProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The results are -1 for a failed set-up, 0 for cancel and 1 for OK; ShowNewScenarioDialog
    // accepts only 1.
    if (!Open(dialog, reinterpret_cast<SNewScenarioState*>(lParam))) EndDialog(dialog, -1);
    return TRUE;
  }
  SNewScenarioState* s = StateOf(dialog);
  if (s == nullptr) return FALSE;
  if (message == WX_SPIN_VALUESET || message == WX_SPIN_TEXTCHANGE) {
    // Only the width spinner is followed, and only the height spinner is set in answer. The
    // notification that this may cause carries the other id and ends here, so there is no loop.
    if (static_cast<int>(wParam) == kNewScenarioCustomWidthSpin && s->custom && s->square) {
      // A set value arrives in the message and is used directly; after a text change the width has
      // to be read back from the spinner.
      if (message == WX_SPIN_VALUESET && lParam != 0)
        SetSpinValue(dialog, kNewScenarioCustomHeightSpin, reinterpret_cast<const SWXSpinChange*>(lParam)->value);
      else
        Synchronise(dialog, *s);
    }
    return FALSE;
  }
  if (message == WX_SPIN_TRACKCHANGED) {
    Synchronise(dialog, *s);
    return FALSE;
  }
  if (message != WM_COMMAND) return FALSE;
  const int id = LOWORD(wParam);
  const WORD code = HIWORD(wParam);
  switch (id) {
    case IDOK:
      Accept(dialog, s);
      return TRUE;
    case IDCANCEL:
      EndDialog(dialog, 0);
      return TRUE;
    case kNewScenarioCustom:
      // Other notifications from the box must not touch the state.
      if (code != BN_CLICKED) return FALSE;
      s->custom = IsDlgButtonChecked(dialog, kNewScenarioCustom) == BST_CHECKED;
      EnableSizeControls(dialog, *s);
      Synchronise(dialog, *s);
      return TRUE;
    case kNewScenarioSquare:
      if (code != BN_CLICKED) return FALSE;
      s->square = IsDlgButtonChecked(dialog, kNewScenarioSquare) == BST_CHECKED;
      EnableSizeControls(dialog, *s);
      Synchronise(dialog, *s);
      return TRUE;
    case kNewScenarioWidthList:
    case kNewScenarioHeightList:
      if (code == CBN_SELCHANGE) Synchronise(dialog, *s);
      return TRUE;
    case kNewScenarioSeasonList:
      if (code == CBN_SELCHANGE)
        FillTilesets(dialog, SelectedData(dialog, kNewScenarioTilesetList, false, 0),
                     SelectedData(dialog, kNewScenarioTerrainList, true, 0));
      return TRUE;
    case kNewScenarioTilesetList:
      if (code == CBN_SELCHANGE) FillTerrains(dialog, SelectedData(dialog, kNewScenarioTerrainList, true, 0));
      return TRUE;
    case kNewScenarioTerrainList:
      // A double-click acts as OK. The enabled test is needed because a sent WM_COMMAND would
      // reach the handler even with the button disabled.
      if (code == LBN_DBLCLK && IsWindowEnabled(GetDlgItem(dialog, IDOK)))
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

bool TerrainExistsInSeason(const STerrain& /*terrain*/, int /*seasonIndex*/) { return true; }

bool ShowNewScenarioDialog(HWND parent, LONG* width, LONG* height, DWORD* tilesetId, DWORD* terrainId,
                           DWORD* seasonId) {
  SNewScenarioState state;
  // A null seasonId is what selects map mode.
  state.mapMode = seasonId == nullptr;
  state.square = RememberedNumber(kNewScenarioSquareTag, 1) != 0;
  state.custom = RememberedNumber(kNewScenarioCustomTag, 0) != 0;
  // Clamped here because the remembered number may lie outside the range the spinners accept.
  state.customWidth = std::clamp<DWORD>(RememberedNumber(kNewScenarioWidthTag, 256), kNewScenarioMinSize, kNewScenarioMaxSize);
  state.customHeight =
      std::clamp<DWORD>(RememberedNumber(kNewScenarioHeightTag, 256), kNewScenarioMinSize, kNewScenarioMaxSize);
  // The call is modal and returns after the dialog has closed, so the state can live on this stack
  // frame.
  const INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kNewScenarioDialog), parent,
                                         NewScenarioProc, reinterpret_cast<LPARAM>(&state));
  // On cancel or failure the caller's values are left untouched.
  if (result != 1) return false;
  if (width != nullptr) *width = state.width;
  if (height != nullptr) *height = state.height;
  if (tilesetId != nullptr) *tilesetId = state.tilesetId;
  if (terrainId != nullptr) *terrainId = state.terrainId;
  if (seasonId != nullptr) *seasonId = state.seasonId;
  return true;
}

// The shell's defaults show the dialog over the main window.
bool IEditorDocumentShell::NewScenarioDialog(SEditorNewScenario* values) {
  return ShowNewScenarioDialog(EditorMainWindow(), &values->width, &values->height, &values->tilesetId,
                               &values->terrainId, &values->seasonId);
}
bool IEditorCommandTargets::NewMapDialog(SEditorNewScenario* values) {
  // Passing null for the season opens the dialog in map mode and leaves values->seasonId as it
  // was.
  return ShowNewScenarioDialog(EditorMainWindow(), &values->width, &values->height, &values->tilesetId,
                               &values->terrainId, nullptr);
}

DWORD EditorAddMap(CEditorDocument& document, const SEditorNewScenario& values) {
  // A size outside 1 to kMapMaxCells is refused before anything is allocated, and without a
  // message box, unlike the failures below.
  if (values.width < 1 || values.height < 1 || values.width > kMapMaxCells || values.height > kMapMaxCells)
    return XXX_E_FAIL;
  CEditorMap* map = new (std::nothrow) CEditorMap(values.width, values.height, &document);
  if (map == nullptr) {
    EditorErrorBox(kEditorOutOfMemory);
    return kEditorOutOfMemory;
  }
  DWORD id = 0;
  // Takes one more than the highest id in use and does not fill gaps: ids 0, 3 and 1 give 4, and a
  // document without maps gives 0. The new map is not in the document yet, so it does not count
  // itself.
  for (int i = 0; i < document.GetMapCount(); ++i)
    if (const CMap* other = document.GetMap(i); other != nullptr && other->m_dwMapId >= id) id = other->m_dwMapId + 1;
  map->m_dwMapId = id;
  map->SetName(kEditorNewMapName);
  // Without game data, or with an unknown id, the map keeps the tile set it was constructed with.
  if (IMapGameData* data = GetMapGameData()) {
    if (const STilesetRecord* tileset = data->FindTileset(values.tilesetId)) map->SetTileset(tileset);
  }
  map->ApplyEdgeFrame();
  document.AppendMap(map);
  if (const DWORD code = InitEditorMap(*map, true, values.terrainId); XxxFailed(code)) {
    EditorErrorBox(code);
    return code;
  }
  // Reached only after the map was initialised, so a failure above does not mark the document
  // here.
  document.MarkModified();
  if (CEditorView* view = document.GetView()) {
    // The record has to exist before the combo is filled and before FindMapRecord looks it up to
    // select the new map. A document without a view skips this and still succeeds.
    view->AddMapRecord(-1, map);
    view->FillMapCombo();
    view->SelectMap(view->FindMapRecord(map), true, true, false);
  }
  return XXX_OK;
}

bool IEditorCommandTargets::AddMap(const SEditorNewScenario& values) {
  // Without an active document the answer is false and nothing is created.
  return g_pActiveDocument != nullptr && EditorAddMap(*g_pActiveDocument, values) == XXX_OK;
}
