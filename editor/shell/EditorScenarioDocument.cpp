// The scenario document: created new or read from a file, saved with its
// checks, closed after asking, and named in the main window's title.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "core/containers/TextUtilities.h"
#include "core/errors/ErrorMessages.h"
#include "core/errors/ResultCodes.h"
#include "editor/data/EditorEntityList.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorLights.h"
#include "editor/data/EditorMap.h"
#include "editor/data/EditorPlayers.h"
#include "editor/data/EditorScenarioFile.h"
#include "editor/dialogs/PlayerSlots.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorMain.h"
#include "editor/shell/EditorMapSite.h"
#include "editor/shell/EditorSettings.h"
#include "editor/shell/EditorTriggerFiles.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "world/scenario/PlayerSetup.h"
#include "editor/shell/EditorWorld.h"
#include "game/players/Player.h"
#include "gamedata/tables/GameData.h"
#include "gamedata/tables/SeasonTable.h"
#include "platform/win32/Win32Input.h"
#include "platform/win32/Win32MessageBox.h"
#include "platform/win32/Win32WindowClass.h"
#include "world/map/Map.h"
#include "world/map/MapGameData.h"
#include "world/scenario/QuickInfo.h"

// Set when a titled scenario is closed with closeFlag false and after a successful open.
// EditorNewScenario clears it only after the old document has closed, because that close writes it
// too.
bool g_bEditorReopenLast = false;

// One buffer serves all maps of the scenario. InitEditorMap makes it large enough for the largest
// of them, and Close gives its memory back.
std::vector<BYTE>& EditorCellMarks() {
  static std::vector<BYTE> marks;
  return marks;
}

// Brings one map into a state the tools can work on; New and Load call it for their maps. The
// shared marks only grow: after a map of 64 by 64 cells (4096 marks) one of 128 by 96 raises them
// to 12288, and a further small map leaves them at that.
DWORD InitEditorMap(CEditorMap& map, bool fill, DWORD terrainId, bool cellsCurrent) {
  (void)fill;
  (void)terrainId;
  if (!cellsCurrent) map.RecalcCells(nullptr, nullptr);
  map.RegisterWithCliffPlacement();
  const std::size_t cells = static_cast<std::size_t>(map.m_iWidth) * static_cast<std::size_t>(map.m_iHeight);
  std::vector<BYTE>& marks = EditorCellMarks();
  if (marks.size() < cells) {
    try {
      // The larger buffer is built apart and swapped in, so a failed allocation leaves the old
      // marks as they were. Growing sets all marks to zero, since the old contents are not copied.
      std::vector<BYTE> larger(cells, 0);
      marks.swap(larger);
    } catch (...) {
      return kEditorOutOfMemory;
    }
  }
  return XXX_OK;
}

namespace {

IEditorDocumentShell g_DefaultDocumentShell;
// Not owned here. While it is null the default shell above answers, so callers of
// GetEditorDocumentShell need no null check.
IEditorDocumentShell* g_pDocumentShell = nullptr;

// The wait cursor while the document works; the arrow afterwards.
class CDocumentWaitCursor {
 public:
  CDocumentWaitCursor() { SetCursor(LoadCursorA(nullptr, IDC_WAIT)); }
  ~CDocumentWaitCursor() { SetCursor(LoadCursorA(nullptr, IDC_ARROW)); }
  CDocumentWaitCursor(const CDocumentWaitCursor&) = delete;
  CDocumentWaitCursor& operator=(const CDocumentWaitCursor&) = delete;
};

// The document's meter while a step runs: open with the title, given to the
// scenario file's stages, closed on every way out.
class CDocumentMeter {
 public:
  CDocumentMeter(CProgressMeter& meter, HWND owner, const char* title) : meter_(meter) {
    meter_.Open(owner, title);
    SetEditorScenarioMeter(&meter_);
  }
  ~CDocumentMeter() {
    // Unhooked before the meter closes, so that no stage of the scenario file reports to a closed
    // meter.
    SetEditorScenarioMeter(nullptr);
    meter_.Close();
  }
  CDocumentMeter(const CDocumentMeter&) = delete;
  CDocumentMeter& operator=(const CDocumentMeter&) = delete;

 private:
  CProgressMeter& meter_;
};

// Folds only the letters A to Z. Both texts must end together: "ab" against "a" compares 'b' with
// the closing zero and gives false. Neither pointer may be null.
bool SameTextNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int ca = static_cast<unsigned char>(*a);
    const int cb = static_cast<unsigned char>(*b);
    const int la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
    const int lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
    if (la != lb) return false;
    if (ca == 0) return true;
  }
}

// Folders compared as paths: either separator, a trailing one or not, and
// letter case aside.
std::string NormalisedFolder(const char* folder) {
  std::string out;
  for (const char* p = folder; *p != 0; ++p) {
    char c = *p == '\\' ? '/' : *p;
    // A run of separators becomes one, so "C:\Maps\\New\" first gives "c:/maps/new/" and, with its
    // end trimmed, "c:/maps/new". A lone "/" stays, since the trimming stops at one character.
    if (c == '/' && !out.empty() && out.back() == '/') continue;
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    out.push_back(c);
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// The folder keeps its closing separator, so folder and file joined give the path again:
// "maps/a.scn" splits into "maps/" and "a.scn". A bare name gives an empty folder, and a path
// ending in a separator an empty file.
void SplitPath(const std::string& path, std::string* folder, std::string* file) {
  const std::size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) {
    folder->clear();
    *file = path;
  } else {
    *folder = path.substr(0, cut + 1);
    *file = path.substr(cut + 1);
  }
}

// Only the top bit marks a failure, so a code such as 1 still counts as success.
bool Failed(DWORD code) { return (code & 0x80000000u) != 0; }

// Gives an empty text for null, so the result can go straight into std::string and the
// comparisons.
const char* Text(const CXxxString& text) { return text.GetText() != nullptr ? text.GetText() : ""; }

}  // namespace

DWORD IEditorDocumentShell::LoadTriggerFiles() { return EditorLoadTriggerFiles(); }

void SetEditorDocumentShell(IEditorDocumentShell* shell) { g_pDocumentShell = shell; }
IEditorDocumentShell& GetEditorDocumentShell() {
  return g_pDocumentShell != nullptr ? *g_pDocumentShell : g_DefaultDocumentShell;
}

void EditorErrorBox(DWORD code) {
  // While New or Load is still at work before making its document the active one, there may be no
  // active document, and the box then has no owner window.
  HWND owner = g_pActiveDocument != nullptr ? g_pActiveDocument->mainWindow : nullptr;
  const char* text = code == kEditorOutOfVideoMemory ? kEditorOutOfVideoMemoryText : XxxGetErrorText(code);
  MessageBoxA(owner, text, kEditorTitle, MB_OK | MB_ICONERROR);
}

void CEditorDocument::UpdateTitle(bool modified) {
  UpdateTitle(Text(m_strFileName), Text(m_strFolder), Text(m_strPath), modified);
}

// A modified "a.scn" in the scenario folder shows as "a.scn * - " and the editor's title; from
// another folder the full path stands in place of the name. With no file name and no change the
// editor's title stands alone, which is what Close relies on. The text is kept in the document
// even when there is no window to show it.
void CEditorDocument::UpdateTitle(const char* fileName, const char* folder, const char* path, bool modified) {
  std::string shown;
  if (fileName != nullptr && *fileName != 0) {
    const bool inScenarioFolder =
        folder != nullptr && NormalisedFolder(folder) == NormalisedFolder(g_EditorFolders.scenario);
    shown = inScenarioFolder ? fileName : (path != nullptr ? path : fileName);
  }
  if (modified) shown += " *";
  if (!shown.empty()) shown += " - ";
  shown += kEditorTitle;
  title = shown;
  if (mainWindow != nullptr) SetWindowTextA(mainWindow, title.c_str());
}

void CEditorDocument::MarkModified() {
  savedMarker = kUndoSavedNone;
  UpdateTitle(true);
}

// One player of either user kind among the first 14 slots is enough. When there is none the
// message is shown here, so Save just gives up without another.
bool CEditorDocument::CheckUserPlayers() {
  for (int i = 0; i < kPlayerTableSize && i < 14; ++i) {
    const DWORD kind = CPlayer::Get(i)->ScenarioDefinition().dwType;
    if (kind == kEditorUserKindA || kind == kEditorUserKindB) return true;
  }
  MessageBoxA(mainWindow, kEditorNoUserPlayerText, kEditorCantSaveCaption, MB_OK | MB_ICONERROR);
  return false;
}

// Fills the table of relations between the players' start locations, row by player and column by
// the other player. A non-zero option byte means the values were made by hand, and they are then
// left alone unless force is set.
void CEditorDocument::CheckStartLocations(bool force) {
  if (m_ucPlayerSetupOption != 0 && !force) return;
  for (int i = 0; i < kEditorStartPlayers; ++i) {
    SPlayerSetup& setup = CPlayer::Get(i)->ScenarioDefinition();
    for (int j = 0; j < kEditorStartPlayers; ++j) {
      LONG value = 0;
      const SStartLocation& a = m_aStartLocations[i];
      const SStartLocation& b = m_aStartLocations[j];
      // The value stays 0 for a player against itself, for a location not placed (-1), for two
      // locations on different maps and for a map id that is not found.
      const CMap* map = i != j && a.iX != -1 && b.iX != -1 && a.dwMapId == b.dwMapId ? FindMapById(a.dwMapId) : nullptr;
      if (map != nullptr) value = StartRelationValue(a, b, map->m_iWidth, map->m_iHeight);
      setup.adwSlotValues[j] = static_cast<DWORD>(value);
    }
  }
}

// Letter case counts here, and a camera without a name is compared as the empty text.
bool CEditorDocument::IsCameraNameFree(const char* name) const {
  for (const SScenarioCamera& camera : m_Cameras)
    if (std::strcmp(Text(camera.strName), name) == 0) return false;
  return true;
}

bool CEditorDocument::IsCameraIdFree(DWORD id) const {
  for (const SScenarioCamera& camera : m_Cameras)
    if (camera.dwNumber == id) return false;
  return true;
}

// Without a view this gives the origin and map 0, so the outputs are filled either way and can be
// handed to RestoreViewState.
void CEditorDocument::GetViewState(float point[3], std::int32_t* mapIndex) {
  const D3DXVECTOR3* target = view != nullptr ? &view->Camera().m_vTarget : nullptr;
  point[0] = target != nullptr ? target->x : 0.0f;
  point[1] = target != nullptr ? target->y : 0.0f;
  point[2] = target != nullptr ? target->z : 0.0f;
  *mapIndex = view != nullptr ? view->ShownMapIndex() : 0;
}

void CEditorDocument::RestoreViewState(const float point[3], std::int32_t mapIndex) {
  if (view == nullptr) return;
  // The map is switched before the camera is placed, so the point is applied with the map it
  // belongs to on show.
  if (mapIndex != view->ShownMapIndex()) view->SelectMap(mapIndex, true, false, false);
  view->SetCameraPosition(point[0], point[1], point[2]);
  view->UpdateViewport();
  view->Render(true);
}

// Makes the document's single view and owns it; the pointer given out is only borrowed and dies
// with the next CreateView or Close. The maps must already be in the document, since they are
// listed for the view here.
DWORD CEditorDocument::CreateView(bool activate, CEditorView** out) {
  auto* made = new (std::nothrow) CEditorView;
  if (made == nullptr) return kEditorOutOfMemory;
  // The old view goes only once the new one is allocated, so running out of memory at that point
  // leaves the old one in place. A failure in Create further down leaves no view at all.
  delete view;
  view = made;
  for (int i = 0; i < GetMapCount(); ++i) view->AddMapRecord(-1, GetMap(i));
  if (const DWORD code = view->Create(CreateEditorViewWindow(), this, GetMapCount() > 0 ? GetMap(0) : nullptr);
      XxxFailed(code)) {
    delete view;
    view = nullptr;
    return code;
  }
  view->FillMapCombo();
  UpdateTitle(IsModified());
  if (activate) {
    view->Activate();
    view->Render(true);
  }
  if (out != nullptr) *out = view;
  return XXX_OK;
}

void CEditorDocument::RedrawViews(bool minimap) {
  if (view == nullptr) return;
  if (minimap) view->SetStateFlags(view->StateFlags() | kViewMinimapFull);
  view->RefreshCursorCell();
}

DWORD CEditorDocument::CreateWorld() {
  // Whatever an earlier call made goes first, so calling this again leaks neither the world nor
  // its entity list.
  ReleaseWorld();
  worldHolder = new (std::nothrow) CEditorWorldHolder;
  if (worldHolder == nullptr) return kEditorOutOfMemory;
  const int result = worldHolder->Create();
  // The maps the document makes see the current world's entities (their
  // heights follow the ground the tools change).
  SetEditorMapSite(&EditorWorldMapSite());
  entityList = new (std::nothrow) CEditorEntityListIO(this, m_dwFileVersion, g_GameData.GetPlayerColorCount());
  if (entityList == nullptr) return kEditorOutOfMemory;
  // The world's result is looked at only here, after the map site and entity list are set up. On
  // failure these stay until ReleaseWorld, which Close calls.
  if (result == 0) return XXX_OK;
  return result == kEditorWorldOutOfMemory ? kEditorOutOfMemory : XXX_E_FAIL;
}

void CEditorDocument::ReleaseWorld() {
  delete entityList;
  entityList = nullptr;
  if (worldHolder == nullptr) return;
  // The world is released while it is the current one. Afterwards the holder that was current
  // before returns, unless it is the one that was just deleted.
  CEditorWorldHolder* previous = g_pCurrentWorldHolder;
  worldHolder->MakeCurrent();
  worldHolder->Release();
  delete worldHolder;
  if (previous != nullptr && previous != worldHolder) previous->MakeCurrent();
  worldHolder = nullptr;
}

// Builds a scenario with one map in a fresh document: map, player table, world, resources,
// triggers, then view. A failing step returns at once and leaves the document half built; the
// caller must then Close it, as EditorNewScenario does. Each side may run from 1 to kMapMaxCells.
DWORD CEditorDocument::New(LONG width, LONG height, DWORD tilesetId, DWORD terrainId, DWORD seasonId) {
  if (width < 1 || height < 1 || width > kMapMaxCells || height > kMapMaxCells) return XXX_E_FAIL;
  CDocumentWaitCursor wait;
  stateFlags = kDocUntitled;
  m_strFileName = kEditorUntitledName;
  m_strFolder = g_EditorFolders.scenario;
  // Folder and name are joined without a separator, so the kept scenario folder has to end with
  // one, as SplitPath leaves it.
  m_strPath = (std::string(g_EditorFolders.scenario) + kEditorUntitledName).c_str();

  const CSeasonTable* seasons = GetScenarioSeasonTable();
  // An unknown season falls back to the table's default. Without a table the given id is kept
  // unchecked.
  if (seasons != nullptr && seasons->FindByUniqueId(seasonId) == nullptr) seasonId = seasons->GetDefaultSeasonId();
  m_dwSeason = seasonId;

  CDocumentMeter progress(meter, mainWindow, "Creating new scenario...");
  meter.BeginStage("Creating map", 5, 1);
  CEditorMap* map = nullptr;
  try {
    map = new CEditorMap(width, height, this);
  } catch (...) {
    return kEditorOutOfMemory;
  }
  map->SetName(kEditorNewMapName);
  if (IMapGameData* data = GetMapGameData()) {
    if (const STilesetRecord* tileset = data->FindTileset(tilesetId)) map->SetTileset(tileset);
  }
  map->ApplyEdgeFrame();
  AppendMap(map);
  // A new scenario's players start from their slots' defaults, not from
  // the set-up of the scenario open before.
  ResetPlayerTable();
  if (const DWORD code = CreateWorld(); Failed(code)) return code;
  // The map's own entity in the world: its dimension, whose unique number
  // becomes the map's id. Start locations, locations and cameras name
  // their map by that id, and a stored id of 0 names none.
  CEditorWorld* world = worldHolder != nullptr ? worldHolder->GetWorld() : nullptr;
  if (world == nullptr || world->CreateMapDimension(map, false) == nullptr) return kEditorOutOfMemory;
  meter.BeginStage("Initializing map", 2, 1);
  if (const DWORD code = InitEditorMap(*map, true, terrainId); Failed(code)) return code;
  if (const DWORD code = EditorLoadScenarioResources(*this); Failed(code)) return code;

  g_pActiveDocument = this;
  CPaletteWnd::NotifyDocumentChanged();
  meter.BeginStage("Loading triggers", 3, 1);
  IEditorDocumentShell& shell = GetEditorDocumentShell();
  if (const DWORD code = shell.LoadTriggerFiles(); Failed(code)) return code;
  shell.ClearTriggerEditor();
  const std::string melee = shell.MeleeTriggerText();
  if (const DWORD code = shell.TriggerLoadText(melee.c_str()); Failed(code)) return code;
  SetTriggerScript(melee.c_str());
  if (const DWORD code = CreateView(true, nullptr); Failed(code)) return code;
  view->SelectMap(0, false, true, false);
  return XXX_OK;
}

// The scenario's placed entities become entities of the editor world, so
// that the view draws them on their maps; the list's reader keeps their
// editor properties for the next save. A damaged list keeps the entities
// read before the damage.
void CEditorDocument::LoadPlacedEntities() {
  CEditorWorld* world = worldHolder != nullptr ? worldHolder->GetWorld() : nullptr;
  if (world == nullptr) return;
  // CreateWorld already made a list, but Load calls it before reading the file. This one is made
  // with the file version as it stands after reading, and it replaces the old one even when no
  // entities are placed.
  auto* io = new (std::nothrow) CEditorEntityListIO(this, m_dwFileVersion, g_GameData.GetPlayerColorCount());
  if (io == nullptr) return;
  delete entityList;
  entityList = io;
  if (m_PlacedEntities.empty()) return;
  CEditorWorldHolder* previous = g_pCurrentWorldHolder;
  worldHolder->MakeCurrent();
  (void)world->Load(*entityList, m_PlacedEntities);
  if (previous != nullptr && previous != worldHolder) previous->MakeCurrent();
}

DWORD CEditorDocument::SaveScenarioFile(const char* path) {
  CEditorWorld* world = worldHolder != nullptr ? worldHolder->GetWorld() : nullptr;
  // A source that is already installed is left in charge, and without a world or entity list the
  // document is written from its own data.
  if (GetEditorScenarioSource() != nullptr || world == nullptr || entityList == nullptr) return SaveToFile(path);
  // The entity list is written from the world as it stands, with what was
  // placed, deleted and changed since the load.
  CEditorWorldScenarioSource source(*this, *world, *entityList);
  SetEditorScenarioSource(&source);
  const DWORD code = SaveToFile(path);
  // The source lives on this call's stack, so the global pointer to it must be cleared before
  // returning, on failure as well.
  SetEditorScenarioSource(nullptr);
  return code;
}

// Takes a bare file name and looks for it in the kept scenario folder, which EditorOpenScenario
// sets just before. The order matters: the world comes before the file, the players before their
// type changes, and the maps are set up before entities are placed. As with New, the caller closes
// the document after a failure.
DWORD CEditorDocument::Load(const char* fileName) {
  CDocumentWaitCursor wait;
  stateFlags = 0;
  m_strFileName = fileName;
  m_strFolder = g_EditorFolders.scenario;
  m_strPath = (std::string(g_EditorFolders.scenario) + fileName).c_str();
  if (const DWORD code = CreateWorld(); Failed(code)) return code;
  CDocumentMeter progress(meter, mainWindow, "Loading...");
  meter.BeginStage("Loading scenario", 5, 1);
  if (const DWORD code = LoadFromFile(Text(m_strPath)); Failed(code)) return code;
  // The scenario's players (kinds, races, colours, names) into the table
  // the editor's checks and bars read.
  if (const DWORD code = CPlayer::ReadScenarioSetup(m_PlayerSetup); Failed(code)) return code;
  // The players' own types with the scenario's changes (the tables were
  // made with the world).
  if (const DWORD code = ApplyEditorPlayerTypeChanges(m_PlayerSetup); Failed(code)) return code;
  // The block's own option byte: whether its start-location relations are
  // hand-made (then they are not computed again below).
  if (!m_PlayerSetup.empty()) {
    // The records are only scratch space for the reader; the option byte is what is kept from this
    // pass.
    auto records = std::make_unique<SPlayerRecord[]>(kPlayerSlotCount);
    SPlayerSetupTable table(records.get());
    ReadPlayerSetup(&m_ucPlayerSetupOption, m_PlayerSetup.data(), static_cast<DWORD>(m_PlayerSetup.size()), table, 0);
  }
  meter.BeginStage("Initializing map(s)", 2, 1);
  for (int i = 0; i < GetMapCount(); ++i) {
    auto* map = dynamic_cast<CEditorMap*>(GetMap(i));
    if (map == nullptr) continue;
    // (The reader brought the cells up to date from the heights it read.)
    if (const DWORD code = InitEditorMap(*map, false, 0, true); Failed(code)) return code;
    map->CheckLegacyCliffs(m_dwFileVersion);
    // The static lights of the map, recalculated as the editor shows them.
    EditorRecalcLights(*map, {});
  }
  PrepareForEditing(-1);
  LoadPlacedEntities();
  if (const DWORD code = EditorLoadScenarioResources(*this); Failed(code)) return code;
  if (m_ucPlayerSetupOption == 0) CheckStartLocations(true);
  g_pActiveDocument = this;
  CPaletteWnd::NotifyDocumentChanged();
  meter.BeginStage("Loading triggers", 3, 1);
  IEditorDocumentShell& shell = GetEditorDocumentShell();
  if (const DWORD code = shell.LoadTriggerFiles(); Failed(code)) return code;
  const char* script = GetTriggerScript();
  // The trigger editor takes the script over, and the document's copy is dropped right after; Save
  // asks the shell for the text again. The drop has to follow the load, because script points into
  // the document's text. Any failure is reported as the one trigger load error.
  const DWORD loaded = shell.TriggerLoadText(script != nullptr ? script : "");
  SetTriggerScript(nullptr);
  if (Failed(loaded)) return kEditorTriggerLoadFailed;
  if (const DWORD code = CreateView(true, nullptr); Failed(code)) return code;
  view->SelectMap(0, false, true, false);
  AddRecentFile(Text(m_strFileName), Text(m_strFolder));
  return XXX_OK;
}

// Runs the checks first, then settles the target, then writes. False means nothing was saved,
// whether by a check, a cancelled choice or a failed write, and QuerySaveChanges then keeps the
// document open.
bool CEditorDocument::Save(bool saveAs) {
  IEditorDocumentShell& shell = GetEditorDocumentShell();
  if (!shell.CheckPlayerSettings(*this)) return false;
  if (!CheckUserPlayers()) return false;
  if (SameTextNoCase(Text(m_strAuthor), "Unknown") && !shell.AuthorUnknownChangeLater(*this)) return false;
  if (!shell.CheckTriggerTexts(*this)) return false;

  const std::string oldFile = Text(m_strFileName);
  const std::string oldFolder = Text(m_strFolder);
  const std::string oldPath = Text(m_strPath);
  // Puts back the three names the document had on entry, for the ways out after a new target has
  // been chosen.
  auto restore = [&] {
    m_strFileName = oldFile.c_str();
    m_strFolder = oldFolder.c_str();
    m_strPath = oldPath.c_str();
  };

  std::string proposed = oldPath;
  const bool redirect = m_ucOption9500 != 0;
  // With this option set the user is asked for a path even on a plain save, and the proposal for
  // "a.scn" is "Scenario/a.scn" below the save folder. A successful save clears the option.
  if (redirect) {
    proposed = std::string(g_EditorFolders.save) + "Scenario/" + oldFile;
    saveAs = true;
  }
  if (saveAs || IsUntitled()) {
    std::string chosen;
    if (!shell.ChooseSavePath(kEditorScenarioFilter, ".scn", proposed.c_str(), &chosen) || chosen.empty())
      return false;
    std::string folder;
    std::string file;
    SplitPath(chosen, &folder, &file);
    std::snprintf(g_EditorFolders.scenario, sizeof(g_EditorFolders.scenario), "%s", folder.c_str());
    m_strFileName = file.c_str();
    m_strFolder = folder.c_str();
  }

  CDocumentWaitCursor wait;
  const std::string path = std::string(Text(m_strFolder)) + Text(m_strFileName);
  CScenarioQuickInfo existing;
  // The file already at the target is looked at before anything is written: one with this flag set
  // is not replaced. If no quick info can be read there, the save goes on.
  if (ReadScenarioQuickInfo(existing, path.c_str()) && existing.m_ucFlag40 != 0) {
    MessageBoxA(mainWindow, kEditorOfficialMapText, kEditorTitle, MB_OK | MB_ICONERROR);
    restore();
    return false;
  }
  if (*Text(m_strName) == 0) {
    std::string name = Text(m_strFileName);
    // An unnamed scenario is called after its file: "Desert.scn" or "Desert.SCN" gives "Desert".
    // The length test keeps the pointer to the last four characters inside the text.
    if (name.size() >= 4 && SameTextNoCase(name.c_str() + name.size() - 4, ".scn")) name.resize(name.size() - 4);
    m_strName = name.c_str();
  }
  m_ScenarioId = XxxNewGuid();

  DWORD code = XXX_OK;
  {
    CDocumentMeter progress(meter, mainWindow, "Saving...");
    meter.BeginStage("Saving triggers", 10, 1);
    // The script is in the document only while the file is written and is cleared after success
    // and failure alike. The inner block also closes the meter before an error box can open.
    SetTriggerScript(shell.TriggerStoreText().c_str());
    shell.WarnKeptTriggerLines();
    m_ExtraSoundIds = shell.TriggerSoundIds();
    code = SaveScenarioFile(path.c_str());
    SetTriggerScript(nullptr);
  }
  if (Failed(code)) {
    restore();
    EditorErrorBox(code);
    return false;
  }
  m_strPath = path.c_str();
  // The untitled flag is tested here and cleared two lines on; the other way round, a first save
  // would miss the recent files.
  if (saveAs || IsUntitled()) AddRecentFile(Text(m_strFileName), Text(m_strFolder));
  MarkSaved();
  stateFlags &= ~kDocUntitled;
  m_ucOption9500 = 0;
  UpdateTitle(false);
  RedrawViews(true);
  return true;
}

// True means the caller may go on. With askOnly the document stays open; otherwise it has been
// closed and deleted, and no pointer to it may be used. With noAsk changes are dropped without a
// question, for callers that have already asked.
bool CEditorDocument::QuerySaveChanges(bool closeFlag, bool askOnly, bool noAsk) {
  if (!noAsk && IsModified()) {
    const std::string question =
        IsUntitled() ? std::string("Save changes?") : "Save changes to " + std::string(Text(m_strPath)) + "?";
    const int answer = MessageBoxA(mainWindow, question.c_str(), kEditorScenarioCaption, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return false;
    // Yes followed by a save that fails or is cancelled counts like Cancel, so the changes are not
    // lost.
    if (answer == IDYES && !Save(false)) return false;
  }
  if (askOnly) return true;
  // Worked out before Close, which deletes this object.
  g_bEditorReopenLast = !(closeFlag || IsUntitled());
  Close();
  GetEditorDocumentShell().ReleaseUnusedTextures();
  return true;
}

// Ends with deleting the document itself, so it must have been made with new and nothing of it may
// be touched afterwards. The view goes first, while the document and world it shows still exist.
void CEditorDocument::Close() {
  delete view;
  view = nullptr;
  UpdateTitle("", "", "", false);
  ReleaseWorld();
  // Swapping with an empty vector frees the memory, which clear() would keep.
  std::vector<BYTE>().swap(EditorCellMarks());
  if (g_pActiveDocument == this) g_pActiveDocument = nullptr;
  delete this;
}

void EditorNewScenarioDialog() {
  CEditorDocument* open = g_pActiveDocument;
  // The question comes before the dialog, but the open scenario is closed only after the dialog is
  // confirmed. Cancelling the dialog therefore leaves it open.
  if (open != nullptr && !open->QuerySaveChanges(false, true, false)) return;
  SEditorNewScenario values;
  if (!GetEditorDocumentShell().NewScenarioDialog(&values)) return;
  if (g_pActiveDocument != nullptr) g_pActiveDocument->QuerySaveChanges(false, false, true);
  EditorNewScenario(values.width, values.height, values.tilesetId, values.terrainId, values.seasonId);
}

DWORD EditorNewScenario(LONG width, LONG height, DWORD tilesetId, DWORD terrainId, DWORD seasonId) {
  // A user who cancels here has not met an error, so the answer is XXX_OK with the old scenario
  // still open.
  if (g_pActiveDocument != nullptr && !g_pActiveDocument->QuerySaveChanges(false, false, false)) return XXX_OK;
  g_bEditorReopenLast = false;
  CEditorDocument* document = nullptr;
  try {
    document = new CEditorDocument;
  } catch (...) {
    EditorErrorBox(kEditorOutOfMemory);
    return kEditorOutOfMemory;
  }
  const DWORD code = document->New(width, height, tilesetId, terrainId, seasonId);
  if (Failed(code)) {
    // Closed before the box appears: this frees the half-built document and clears the active
    // pointer if New had already set it.
    document->Close();
    EditorErrorBox(code);
  }
  return code;
}

// Gives 0 when the scenario is open and also when the user backs out, and -1 after an error that
// has been shown. A null path asks the user for a file.
int EditorOpenScenario(const char* path) {
  CEditorDocument* open = g_pActiveDocument;
  g_bEditorReopenLast = open != nullptr && !open->IsUntitled();
  if (open != nullptr && !open->QuerySaveChanges(false, true, false)) return 0;
  IEditorDocumentShell& shell = GetEditorDocumentShell();
  std::string chosen;
  if (path == nullptr) {
    const char* proposed = open != nullptr ? Text(open->m_strPath) : g_EditorFolders.scenario;
    if (!shell.ChooseOpenPath(proposed, &chosen) || chosen.empty()) return 0;
  } else {
    chosen = path;
  }
  // A relative path is taken in the working folder, so that the folder the
  // editor keeps (and its recent files) still names the file later.
  if (!chosen.empty() && chosen[0] != '/' && chosen[0] != '\\' && !(chosen.size() > 1 && chosen[1] == ':')) {
    char working[4096];
    if (getcwd(working, sizeof(working)) != nullptr) chosen = std::string(working) + "/" + chosen;
  }
  std::string folder;
  std::string file;
  SplitPath(chosen, &folder, &file);
  // Tested while the old scenario is still open, so a bad path costs the user nothing. A folder as
  // long as the buffer is refused too, since the closing zero needs a place.
  if (folder.size() >= sizeof(g_EditorFolders.scenario) || file.empty()) {
    EditorErrorBox(XXX_E_BADROOTKEY);
    return -1;
  }
  std::snprintf(g_EditorFolders.scenario, sizeof(g_EditorFolders.scenario), "%s", folder.c_str());
  if (open != nullptr) {
    g_bEditorReopenLast = !open->IsUntitled();
    open->Close();
    shell.ReleaseUnusedTextures();
  }
  CEditorDocument* document = nullptr;
  try {
    document = new CEditorDocument;
  } catch (...) {
    EditorErrorBox(kEditorOutOfMemory);
    return -1;
  }
  const DWORD code = document->Load(file.c_str());
  if (Failed(code)) {
    document->Close();
    EditorErrorBox(code);
    return -1;
  }
  g_bEditorReopenLast = true;
  return 0;
}

// False also when no document is open.
bool EditorSaveActive(bool saveAs) { return g_pActiveDocument != nullptr && g_pActiveDocument->Save(saveAs); }
