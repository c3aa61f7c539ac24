/*
 * Applies the edits of the map, player and scenario property sheets and makes them undoable. The
 * sheets are reached through a replaceable IPropertySheets object, and each action compares the
 * state before with the state after, so that an unchanged sheet leaves no undo step. Map and
 * scenario blocks hold one pointer to a heap copy of a property set; player blocks hold a header
 * with byte streams, followed by gauge records. A replay swaps the current state into the block it
 * applies, which lets the same block serve undo and redo in turn. The state before must therefore
 * be captured ahead of any change, names included, because trigger texts and tree entries are
 * renamed by comparing old names with new ones.
 */
#include "editor/tools/PropertyChanges.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/containers/XxxDArrayBase.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "editor/data/EditorEntityTypes.h"
#include "editor/data/EditorMap.h"
#include "editor/dialogs/TechTreeData.h"
#include "editor/shell/EditorDocument.h"
#include "editor/shell/EditorView.h"
#include "editor/shell/EditorWindows.h"
#include "editor/shell/EditorWorld.h"
#include "editor/terrain/Heightmap.h"
#include "editor/tools/UndoRecording.h"
#include "editor/triggers/TriggerReferences.h"
#include "game/players/Player.h"
#include "gamedata/entities/EntityType.h"
#include "platform/win32/Win32Paint.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/map/Map.h"

namespace {

// Stands in while no other sheets are set, so PropertySheets() has an object to return.
IPropertySheets g_DefaultSheets;
IPropertySheets* g_pSheets = nullptr;

bool SameImage(const CW3Image& a, const CW3Image& b) {
  if (a.m_dwWidth != b.m_dwWidth || a.m_dwHeight != b.m_dwHeight || a.m_dwPitch != b.m_dwPitch ||
      a.m_dwFormat != b.m_dwFormat || a.m_dwSize != b.m_dwSize)
    return false;
  // Equal sizes are established by now, so no bytes or one shared buffer means equal. Past this
  // line a single null pointer means that only one side has pixels.
  if (a.m_dwSize == 0 || a.m_pPixels == b.m_pPixels) return true;
  if (a.m_pPixels == nullptr || b.m_pPixels == nullptr) return false;
  return std::memcmp(a.m_pPixels, b.m_pPixels, a.m_dwSize) == 0;
}

// A null string counts as empty, so an unset text and an empty one are no difference.
bool SameText(const CXxxString& a, const CXxxString& b) {
  const char* x = a;
  const char* y = b;
  return std::strcmp(x != nullptr ? x : "", y != nullptr ? y : "") == 0;
}

bool SameRect(const SPlayableRect& a, const SPlayableRect& b) {
  return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// ---------------------------------------------------------------- players

void PutU32(std::vector<BYTE>& out, DWORD v) {
  // Lowest byte first: 0x01020304 is appended as 04 03 02 01.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<BYTE>(v >> shift));
}
void PutF32(std::vector<BYTE>& out, float v) {
  DWORD bits = 0;
  // The bits are copied unchanged, so a stored float comes back exactly and equal values give
  // equal bytes when snapshots are compared.
  std::memcpy(&bits, &v, sizeof bits);
  PutU32(out, bits);
}

std::vector<std::string> PlayerNames() {
  std::vector<std::string> names;
  for (int slot = 0; slot < kPlayerPropertySlots; ++slot) names.emplace_back(CPlayer::s_aTable[slot].GetName());
  return names;
}

// Every slot whose name changed: its tree entry and the references of its
// entities renamed in the trigger editor.
void RenamePlayers(const std::vector<std::string>& old) {
  // `old` must have been taken with PlayerNames before the change, because the new names are read
  // from the live table here.
  IPropertySheets& sheets = PropertySheets();
  for (int slot = 0; slot < kPlayerPropertySlots && slot < static_cast<int>(old.size()); ++slot) {
    const std::string now = CPlayer::s_aTable[slot].GetName();
    if (now == old[static_cast<size_t>(slot)]) continue;
    const std::string prefix = sheets.PlayerItemPrefix(slot) + "\\";
    // The slot number ends the entry's name. With slot 2 renamed from Red to Blue, the entry
    // "<prefix>\Red-2" becomes "<prefix>\Blue-2".
    const std::string number = "-" + std::to_string(slot);
    sheets.RenameTriggerItem(prefix + old[static_cast<size_t>(slot)] + number, prefix + now + number);
    std::vector<std::string> from, to;
    if (g_pEditorWorld != nullptr)
      for (DWORD i = 0; i <= g_pEditorWorld->GetHighestSlot(); ++i) {
        const SEntity* entity = g_pEditorWorld->GetAt(i);
        // Only entities owned by this slot with an id kind from 1 to 4 count.
        if (entity == nullptr || entity->Owner != slot || entity->Id.kind < 1 || entity->Id.kind > 4) continue;
        // The same pair is added once per matching entity, so from and to stay parallel and their
        // length is the number of entities. In the example above each pair is "<Red" and "<Blue".
        from.push_back("<" + old[static_cast<size_t>(slot)]);
        to.push_back("<" + now);
      }
    if (!from.empty()) sheets.RenameTriggerReferences(from, to);
  }
}

void RepaintEntityTree() {
  if (HWND sheet = EditorPalette().m_hWnd) InvalidateRect(sheet, nullptr, TRUE);
}

BYTE* CopyBytes(const std::vector<BYTE>& bytes) {
  // Null stands for both an empty input and a failed allocation; StoreStreams tells them apart by
  // looking at the source.
  if (bytes.empty()) return nullptr;
  BYTE* copy = new (std::nothrow) BYTE[bytes.size()];
  if (copy != nullptr) std::memcpy(copy, bytes.data(), bytes.size());
  return copy;
}

// Pointers and lengths are reset after the delete, so a second call on the same header does
// nothing harmful. The count and the gauge records behind the header are left alone.
void FreeStreams(SPlayerUndoHeader& header) {
  delete[] header.playerBytes;
  delete[] header.forceBytes;
  delete header.pShared;
  header.pShared = nullptr;
  header.playerBytes = header.forceBytes = nullptr;
  header.playerLength = header.forceLength = 0;
}

// The block keeps copies of the snapshot's streams (none when a copy
// cannot be made: the replay then leaves the players as they are).
void StoreStreams(SPlayerUndoHeader& header, const PlayerSnapshot& snapshot) {
  // The old pointers are overwritten without a delete, so the header must be new or have gone
  // through FreeStreams first.
  header.playerBytes = CopyBytes(snapshot.playerStream);
  header.forceBytes = CopyBytes(snapshot.forceStream);
  if (snapshot.shared != nullptr) header.pShared = new (std::nothrow) CTechTreeSharedSettings(*snapshot.shared);
  // All or nothing: a null copy is accepted only where the snapshot had nothing to copy. If one of
  // the three is lost, the others are freed too, so a replay never mixes stored and current parts.
  const bool whole = (header.playerBytes != nullptr || snapshot.playerStream.empty()) &&
                     (header.forceBytes != nullptr || snapshot.forceStream.empty()) &&
                     (header.pShared != nullptr || snapshot.shared == nullptr);
  if (!whole) {
    FreeStreams(header);
    return;
  }
  header.playerLength = static_cast<std::uint32_t>(snapshot.playerStream.size());
  header.forceLength = static_cast<std::uint32_t>(snapshot.forceStream.size());
}

// The maxima an entity's type gives (not its start values: a unit that
// starts below its maximum keeps its gauges when nothing changed).
float TypeMaximumHp(const SEntity* entity) { return entity->pType != nullptr ? entity->pType->fP.MaxHp : entity->fMaxHp; }
float TypeMaximumMana(const SEntity* entity) {
  return entity->pType != nullptr ? entity->pType->fP.MaxMana : entity->fMaxMana;
}

}  // namespace

// The pointer is only borrowed: the object must outlive its use here. Null brings the default
// sheets back.
void SetPropertySheets(IPropertySheets* sheets) { g_pSheets = sheets; }

void IPropertySheets::RenameMapInTriggerTexts(const std::string& from, const std::string& to) {
  if (ITriggerReferences* references = TriggerReferences()) references->RenameQuotedLocation(from, to);
}
IPropertySheets& PropertySheets() { return g_pSheets != nullptr ? *g_pSheets : g_DefaultSheets; }

float RescaleGauge(float value, float oldMaximum, float newMaximum) {
  float scaled = value;
  // Rounds to the nearest whole number: 30 of 100 with a new maximum of 75 gives 22.5, plus 0.5
  // and floored is 23. An old maximum of 0 has no ratio, so the value is kept and only capped.
  if (oldMaximum != 0.0f) scaled = std::floor(value * newMaximum / oldMaximum + 0.5f);
  // The cap also catches a value that was already above its old maximum, such as 120 of 100 going
  // to 150, which scales to 180 and ends at 150.
  return scaled > newMaximum ? newMaximum : scaled;
}

// ---------------------------------------------------------------- map sets

MapPropertySet MapPropertySet::FromMap(CMap* map) {
  // The offsets are not read from the map; they keep their initial values until a sheet sets them.
  MapPropertySet set;
  set.map = map;
  if (map == nullptr) return set;
  set.flags = map->m_dwFlags;
  // The length is bounded by the array, so a name that fills it without a terminating zero is
  // still read correctly.
  set.name.assign(map->m_szName, strnlen(map->m_szName, sizeof map->m_szName));
  set.cameraName = map->m_strCameraName;
  set.tileset = map->m_pTileset;
  set.width = map->m_iWidth;
  set.height = map->m_iHeight;
  set.playableArea = map->m_PlayRect;
  set.previewOptions = map->m_dwPreviewRenderFlags;
  set.previewImage = map->m_MinimapPicture;
  return set;
}

bool MapPropertySet::Resizes() const {
  // Compares with the live map, not with an earlier set, so the answer can change once the set has
  // been applied. A shift of the contents counts as a resize even at the same size.
  return map != nullptr && (width != map->m_iWidth || height != map->m_iHeight || offsetX != 0 || offsetY != 0);
}

bool MapPropertiesDiffer(const MapPropertySet& a, const MapPropertySet& b) {
  return a.flags != b.flags || a.name != b.name || !SameText(a.cameraName, b.cameraName) || a.tileset != b.tileset ||
         a.width != b.width || a.height != b.height || a.offsetX != b.offsetX || a.offsetY != b.offsetY ||
         !SameRect(a.playableArea, b.playableArea) || a.previewOptions != b.previewOptions ||
         !SameImage(a.previewImage, b.previewImage);
}

// Used both for a fresh edit and for a replay, so it records nothing itself. It returns false when
// the set has no map or the resize failed; the caller is responsible for the undo block. The view
// may be null, in which case the map changes but the view's own updates are skipped.
bool ApplyMapProperties(const MapPropertySet& set, CEditorView* view) {
  CMap* map = set.map;
  if (map == nullptr) return false;
  if (set.Resizes()) {
    // The resize comes first: when it fails nothing else is applied.
    if (!PropertySheets().MapSheetResize(view, set)) return false;
  } else {
    // Without a resize the playable area is written directly; with one, the whole set goes to
    // MapSheetResize instead.
    map->m_PlayRect = set.playableArea;
  }
  // The flag is negative: a clear bit means the frame is there. Both states are taken around the
  // assignment so that vertex colours are touched only when the frame really appears or
  // disappears.
  const bool frameBefore = (map->m_dwFlags & MAP_FLAG_NO_BLACK_FRAME) == 0;
  map->m_dwFlags = set.flags;
  const bool frameNow = (map->m_dwFlags & MAP_FLAG_NO_BLACK_FRAME) == 0;
  if (frameBefore != frameNow) {
    if (auto* editorMap = dynamic_cast<CEditorMap*>(map)) {
      if (frameNow)
        editorMap->ApplyEdgeFrame();
      else
        editorMap->ClearEdgeFrame(map->m_pVertexColors, map->m_iWidth + 1, map->m_iHeight + 1, true);
    }
    map->UpdateVertexColors(nullptr, nullptr);
    if (view != nullptr && view->GetDocument() != nullptr) view->GetDocument()->RedrawViews(true);
  }
  // The old name has to be saved before the array is cleared, as the trigger texts are searched
  // for it.
  const std::string oldName(map->m_szName, strnlen(map->m_szName, sizeof map->m_szName));
  std::memset(map->m_szName, 0, sizeof map->m_szName);
  // Copying at most one byte less than the array leaves the last zero of the memset in place, so a
  // long name is cut but still terminated.
  std::strncpy(map->m_szName, set.name.c_str(), sizeof map->m_szName - 1);
  map->m_strCameraName = set.cameraName;
  map->m_dwPreviewRenderFlags = set.previewOptions;
  // Compares with the name as stored. If cutting a long name yields the old one again, nothing is
  // renamed.
  if (oldName != map->m_szName) {
    PropertySheets().RenameMapInTriggerTexts(oldName, map->m_szName);
    if (view != nullptr) {
      view->FillMapCombo();
      view->SelectMapInCombo();
    }
  }
  // The height tools' camera-height controls follow the flag of the map
  // they are working on.
  if (view == nullptr || view->GetMap() == map) CCameraHeightTool::UpdatePaletteState(view != nullptr ? view : g_pActiveView);
  map->m_MinimapPicture = set.previewImage;
  map->m_bChanged = 1;
  // The palette is notified after the new tileset is in the map, and only when it differs.
  if (set.tileset != map->m_pTileset) {
    map->SetTileset(set.tileset);
    CPaletteWnd::NotifyMapPropertiesChanged(view);
  }
  return true;
}

// ---------------------------------------------------------------- scenario sets

ScenarioPropertySet ScenarioPropertySet::FromDocument(const CEditorDocument& document) {
  ScenarioPropertySet set;
  set.season = document.m_dwSeason;
  set.developerOnly = document.m_ucDeveloperOnly;
  set.useScenarioSettings = document.m_ucUseScenarioSettings;
  set.type = document.m_ucGameType;
  set.options = document.m_dwSelectableOptions;
  set.name = document.m_strName;
  set.loadingTitle = document.m_strLoadingTitle;
  set.description = document.m_strDescription;
  set.suggestedPlayers = document.m_strSuggestedPlayers;
  set.author = document.m_strAuthor;
  for (int i = 0; i < document.GetMapCount(); ++i)
    if (const CMap* map = document.GetMap(i)) {
      // The low half holds the map's id, the high half its position: id 7 at position 1 gives
      // 0x0000000100000007. The names are pushed in the same step, so maps[i] and mapNames[i]
      // belong together.
      set.maps.push_back(static_cast<std::uint64_t>(map->m_dwMapId) | static_cast<std::uint64_t>(i) << 32);
      set.mapNames.emplace_back(map->m_szName, strnlen(map->m_szName, sizeof map->m_szName));
    }
  return set;
}

// The map keys and names are compared in order, so moving a map counts as a change just as
// renaming one does.
bool ScenarioPropertiesDiffer(const ScenarioPropertySet& a, const ScenarioPropertySet& b) {
  return a.season != b.season || a.developerOnly != b.developerOnly || a.useScenarioSettings != b.useScenarioSettings ||
         a.type != b.type || a.options != b.options || !SameText(a.name, b.name) ||
         !SameText(a.loadingTitle, b.loadingTitle) || !SameText(a.description, b.description) ||
         !SameText(a.suggestedPlayers, b.suggestedPlayers) || !SameText(a.author, b.author) || a.maps != b.maps ||
         a.mapNames != b.mapNames;
}

namespace {

// The maps in the set's order (a map the set does not name keeps its place
// after the named ones) and with its names.
void ApplyScenarioMaps(const ScenarioPropertySet& set, CEditorDocument& document, CEditorView* view) {
  std::vector<CMap*> order;
  // Only the id half of a key is used, and the order comes from the place in the vector. Ids that
  // are not found and repeated ones are dropped. With the maps A, B, C and a set naming C and A,
  // the result is C, A, B.
  for (std::uint64_t entry : set.maps)
    if (CMap* map = document.FindMapById(static_cast<DWORD>(entry & 0xFFFFFFFFu)))
      if (std::find(order.begin(), order.end(), map) == order.end()) order.push_back(map);
  for (CMap* map = document.pFirstMap; map != nullptr; map = map->m_pNextMap)
    if (std::find(order.begin(), order.end(), map) == order.end()) order.push_back(map);
  bool reordered = false;
  {
    // Walks the current list beside the wanted order; the first mismatch is enough to call for
    // relinking.
    CMap* at = document.pFirstMap;
    for (CMap* map : order) {
      if (at != map) reordered = true;
      at = at != nullptr ? at->m_pNextMap : nullptr;
    }
  }
  if (reordered && !order.empty()) {
    document.pFirstMap = order.front();
    for (std::size_t i = 0; i < order.size(); ++i) {
      // The list is relinked in full and each index renumbered from 0, so links and m_iMapIndex
      // agree. The last map gets a null link, which ends the list.
      order[i]->m_pNextMap = i + 1 < order.size() ? order[i + 1] : nullptr;
      order[i]->m_iMapIndex = static_cast<int>(i);
    }
  }
  bool renamed = false;
  // The shorter of the two vectors sets the limit, so a key without a name renames nothing.
  for (std::size_t i = 0; i < set.maps.size() && i < set.mapNames.size(); ++i) {
    CMap* map = document.FindMapById(static_cast<DWORD>(set.maps[i] & 0xFFFFFFFFu));
    if (map == nullptr) continue;
    const std::string oldName(map->m_szName, strnlen(map->m_szName, sizeof map->m_szName));
    std::memset(map->m_szName, 0, sizeof map->m_szName);
    // snprintf cuts a name that is too long and still terminates it. The comparison that follows
    // therefore sees the stored name, and only a real change reaches the trigger texts.
    std::snprintf(map->m_szName, sizeof map->m_szName, "%s", set.mapNames[i].c_str());
    if (oldName == map->m_szName) continue;
    PropertySheets().RenameMapInTriggerTexts(oldName, map->m_szName);
    renamed = true;
  }
  if ((reordered || renamed) && view != nullptr) {
    // The view's map records are put in the new order before the combo is filled and its selection
    // set again.
    if (reordered) view->OrderMapRecords(order);
    view->FillMapCombo();
    view->SelectMapInCombo();
  }
}

}  // namespace

// Writes every field whether it changed or not; only the season notice and the map part look for
// differences. Nothing is recorded here, so the function serves edits, replays and the way back
// after a refused block.
void ApplyScenarioProperties(const ScenarioPropertySet& set, CEditorView* view) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (document == nullptr) return;
  // Has to be decided before the next line overwrites the season; the notice itself waits until
  // all document fields hold their new values.
  const bool newSeason = document->m_dwSeason != set.season;
  document->m_dwSeason = set.season;
  document->m_ucDeveloperOnly = set.developerOnly;
  document->m_ucUseScenarioSettings = set.useScenarioSettings;
  document->m_ucGameType = static_cast<BYTE>(set.type);
  document->m_dwSelectableOptions = set.options;
  document->m_strName = set.name;
  document->m_strLoadingTitle = set.loadingTitle;
  document->m_strDescription = set.description;
  document->m_strSuggestedPlayers = set.suggestedPlayers;
  document->m_strAuthor = set.author;
  if (newSeason) CPaletteWnd::NotifyScenarioPropertiesChanged(view);
  ApplyScenarioMaps(set, *document, view);
}

// ---------------------------------------------------------------- player snapshot

namespace {

// The fields of a slot's set-up one after the other (no padding): appended
// to `out`, or with `from` read back from there.
constexpr std::size_t kSetupFieldBytes = 4 + kPlayerSetupNameSize + 3 * 4 + 6 + 4 + 4 * kPlayerSetupSlotValues + 4;
// One list of fields serves both directions, so writing and reading cannot get out of step. Their
// sizes must add up to kSetupFieldBytes, because Restore finds a slot's fields by multiplying with
// it; a new field belongs in both places. When `from` is set, `out` stays untouched.
void CopySetupFields(SPlayerSetup& setup, std::vector<BYTE>& out, const BYTE* from) {
  auto field = [&](void* value, std::size_t size) {
    if (from != nullptr) {
      std::memcpy(value, from, size);
      // Changes the parameter itself, so the next field continues where this one ended.
      from += size;
    } else {
      const BYTE* bytes = static_cast<const BYTE*>(value);
      out.insert(out.end(), bytes, bytes + size);
    }
  };
  field(&setup.dwType, 4);
  field(setup.szName, kPlayerSetupNameSize);
  field(&setup.iRace, 4);
  field(&setup.iAIScript, 4);
  field(&setup.iColor, 4);
  field(&setup.ucFirstFlag, 1);
  field(&setup.ucHumanPlayable, 1);
  field(&setup.ucSecondFlag, 1);
  field(setup.aucAIParams, 3);
  field(&setup.iForce, 4);
  field(setup.adwSlotValues, 4 * kPlayerSetupSlotValues);
  field(&setup.dwLinkedId, 4);
}

}  // namespace

// Collects the player state into two byte streams and a shared settings copy. The player stream is
// the slots' records followed by 8 bytes per slot and entity type. The force stream is two option
// bytes, the fixed-size set-ups of all slots, then the document's set-up block as the rest.
// Restore finds each part by size alone, so both must be changed together.
PlayerSnapshot PlayerSnapshot::Take(const CEditorDocument& document) {
  PlayerSnapshot snapshot;
  CXxxDArrayBase array;
  {
    CXxxMemStream stream(CXxxMemStream::kModeWrite, &array);
    for (int slot = 0; slot < kPlayerPropertySlots; ++slot) CPlayer::s_aTable[slot].SaveToStream(stream);
  }
  // The stream object has gone out of scope by now, and its bytes are taken from the array it
  // wrote to.
  snapshot.playerStream.assign(array.items, array.items + array.count);
  // The maxima of every player's entity types follow the records.
  for (int slot = 0; slot < kPlayerPropertySlots; ++slot)
    for (int index = 0; index <= g_wEntityTypeCount; ++index) {
      const SEntityType* type = GetEditorPlayerEntityType(slot, index);
      // A missing type still writes two zeros, which keeps the length at 8 bytes per type. The
      // loop includes index g_wEntityTypeCount, so with a count of 99 each slot takes 100 * 8 =
      // 800 bytes.
      PutF32(snapshot.playerStream, type != nullptr ? type->fP.Hp : 0.0f);
      PutF32(snapshot.playerStream, type != nullptr ? type->fP.Mana : 0.0f);
    }
  snapshot.forceStream.push_back(document.m_ucPlayerSetupOption);
  snapshot.forceStream.push_back(document.m_ucUseScenarioSettings);
  // The slots' set-ups as the editor's checks read them (the block below
  // is what the scenario file gets).
  for (int slot = 0; slot < kPlayerPropertySlots; ++slot)
    CopySetupFields(CPlayer::s_aTable[slot].ScenarioDefinition(), snapshot.forceStream, nullptr);
  snapshot.forceStream.insert(snapshot.forceStream.end(), document.m_PlayerSetup.begin(), document.m_PlayerSetup.end());
  if (g_pEntityTypes != nullptr && g_wEntityTypeCount > 0)
    snapshot.shared = std::make_shared<const CTechTreeSharedSettings>(
        CTechTreeSharedSettings::Take(g_pEntityTypes, g_wEntityTypeCount + 1));
  return snapshot;
}

bool PlayerSnapshot::operator==(const PlayerSnapshot& other) const {
  if (playerStream != other.playerStream || forceStream != other.forceStream) return false;
  // With one side missing, the two are equal only if both are; otherwise the contents are
  // compared, not the pointers.
  if (shared == nullptr || other.shared == nullptr) return shared == other.shared;
  return *shared == *other.shared;
}

bool PlayerSnapshot::Restore(CEditorDocument& document) const {
  // The length of the tail depends on the current number of entity types, so that number must be
  // the same as when the snapshot was taken.
  const std::size_t maxima = static_cast<std::size_t>(kPlayerPropertySlots) * (g_wEntityTypeCount + 1u) * 8u;
  const std::size_t setups = static_cast<std::size_t>(kPlayerPropertySlots) * kSetupFieldBytes;
  // Both lengths are checked before any subtraction or indexing below, so a stream that is too
  // short is refused with nothing changed.
  if (forceStream.size() < 2 + setups || playerStream.size() < maxima) return false;
  std::vector<BYTE> records(playerStream.begin(), playerStream.end() - static_cast<std::ptrdiff_t>(maxima));
  // Every record is read into a scratch record first: a damaged stream
  // changes nothing.
  for (int pass = 0; pass < 2; ++pass) {
    CXxxMemStream stream;
    stream.Open(CXxxMemStream::kModeRead, static_cast<DWORD>(records.size()), records.empty() ? nullptr : records.data());
    for (int slot = 0; slot < kPlayerPropertySlots; ++slot) {
      CPlayer scratch;
      CPlayer& into = pass == 0 ? scratch : CPlayer::s_aTable[slot];
      // The stream's mode decides the direction: opened for reading, the same call fills the
      // player from the bytes.
      if (into.SaveToStream(stream) != XXX_OK) return false;
    }
    // Leftover bytes mean that the records do not match the stream. The first pass finds this out
    // while only scratch players have been filled.
    if (stream.GetRemaining() != 0) return false;
  }
  // The players' live tables from the block of the snapshot, then the
  // hit points and mana they had.
  ApplyEditorPlayerTypeChanges(std::vector<BYTE>(forceStream.begin() + 2 + static_cast<std::ptrdiff_t>(setups), forceStream.end()));
  // The records end where the 8-byte pairs begin, so the size of the copied part is also the
  // offset of the tail.
  const BYTE* at = playerStream.data() + records.size();
  for (int slot = 0; slot < kPlayerPropertySlots; ++slot)
    for (int index = 0; index <= g_wEntityTypeCount; ++index, at += 8) {
      SEntityType* type = GetEditorPlayerEntityType(slot, index);
      // A type that is missing now still had its pair written; the loop header advances `at` on
      // continue as well, so later types stay aligned.
      if (type == nullptr) continue;
      std::memcpy(&type->fP.Hp, at, sizeof(float));
      std::memcpy(&type->fP.Mana, at + 4, sizeof(float));
    }
  document.m_ucPlayerSetupOption = forceStream[0];
  document.m_ucUseScenarioSettings = forceStream[1];
  for (int slot = 0; slot < kPlayerPropertySlots; ++slot) {
    std::vector<BYTE> unused;
    // Skips the two option bytes, then the set-ups of the lower slots.
    const BYTE* from = forceStream.data() + 2 + static_cast<std::size_t>(slot) * kSetupFieldBytes;
    CopySetupFields(CPlayer::s_aTable[slot].ScenarioDefinition(), unused, from);
  }
  // Everything behind the set-ups is the document's own block, which may be empty.
  document.m_PlayerSetup.assign(forceStream.begin() + 2 + static_cast<std::ptrdiff_t>(setups), forceStream.end());
  if (shared != nullptr && g_pEntityTypes != nullptr) shared->Restore(g_pEntityTypes, g_wEntityTypeCount + 1);
  return true;
}

// ---------------------------------------------------------------- map action

void CMapPropertiesAction::Run(CEditorView* view) {
  CMap* map = view != nullptr ? view->GetMap() : nullptr;
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (map == nullptr || document == nullptr) return;
  // The sheet works on a copy, so cancelling it or leaving it unchanged needs no way back.
  const MapPropertySet before = MapPropertySet::FromMap(map);
  MapPropertySet edited = before;
  if (!PropertySheets().MapSheet(view, edited) || !MapPropertiesDiffer(before, edited)) return;
  if (edited.Resizes()) {
    // A new size cannot be undone.
    if (document->ConfirmClearUndo(kResizeMapCaption)) ApplyMapProperties(edited, view);
    return;
  }
  UndoRecording recording(document, this, kMapPropertiesActionName);
  void* block = recording.AddBlock(static_cast<std::int32_t>(sizeof(MapPropertySet*)));
  if (!recording.CanChange()) return;
  // The block holds just a pointer to the old set. If the set cannot be allocated, the pointer is
  // null and a replay of this step does nothing.
  if (block != nullptr) *static_cast<MapPropertySet**>(block) = new (std::nothrow) MapPropertySet(before);
  // Recording is finished before the edit is applied, as the old set is already complete.
  recording.End();
  ApplyMapProperties(edited, view);
  document->RedrawViews(true);
}

bool CMapPropertiesAction::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int /*mode*/) {
  if (data == nullptr) return true;
  auto*& stored = *static_cast<MapPropertySet**>(data);
  if (stored == nullptr) return true;
  // The current state is read from the map the set belongs to, which need not be the one the view
  // shows, and before the stored set overwrites it.
  auto* now = new (std::nothrow) MapPropertySet(MapPropertySet::FromMap(stored->map));
  ApplyMapProperties(*stored, view);
  delete stored;
  // The block now owns the state just replaced, ready for the opposite direction. After a failed
  // allocation it holds null, and further replays do nothing.
  stored = now;
  return true;
}

void CMapPropertiesAction::ReleaseUndoData(void* data, std::int32_t /*value*/) {
  if (data == nullptr) return;
  auto*& stored = *static_cast<MapPropertySet**>(data);
  delete stored;
  // Cleared so that a later release or replay of the same block finds nothing instead of a deleted
  // set.
  stored = nullptr;
}

CMapPropertiesAction& MapPropertiesAction() {
  static CMapPropertiesAction action;
  return action;
}

// ---------------------------------------------------------------- player action

void CPlayerPropertiesAction::Run(CEditorView* view) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (document == nullptr) return;
  // Names and snapshot must be taken before the sheet opens, since it has no edit copy to hand
  // back: changes are found by comparing the live players afterwards.
  const std::vector<std::string> names = PlayerNames();
  const PlayerSnapshot before = PlayerSnapshot::Take(*document);
  const bool ok = PropertySheets().PlayersSheet(view);
  // Recorded whatever the sheet answered; `ok` then only decides whether the open action is ended
  // or cancelled. False means that nothing changed or that the change was taken back, and no names
  // are renamed.
  if (!Record(view, before, true)) return;
  if (ok)
    document->EndUndoAction();
  else
    document->CancelUndoAction();
  RepaintEntityTree();
  RenamePlayers(names);
}

// Call this after the players have changed, with the snapshot from before. With `begin` it opens
// the undo action itself; without it, the caller must have one open. On success the action is left
// open for the caller to end or cancel.
bool CPlayerPropertiesAction::Record(CEditorView* view, const PlayerSnapshot& before, bool begin) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (document == nullptr) return false;
  if (PlayerSnapshot::Take(*document) == before) return false;
  // The entities whose maxima no longer match their types'.
  std::vector<SEntity*> changed;
  if (g_pEditorWorld != nullptr)
    for (DWORD slot = 0; slot <= g_pEditorWorld->GetHighestSlot(); ++slot) {
      SEntity* entity = g_pEditorWorld->GetAt(slot);
      if (entity == nullptr || entity->pType == nullptr) continue;
      // Compares the maxima the entity carries with those of its type: an entity still at 100
      // whose type now says 150 is collected. The list is complete before the block is requested,
      // because its size depends on the count.
      if (entity->fMaxHp != TypeMaximumHp(entity) || entity->fMaxMana != TypeMaximumMana(entity))
        changed.push_back(entity);
    }
  if (begin && !document->BeginUndoAction(this, 0, false, kPlayerPropertiesActionName)) {
    // Refused: the sheet's changes cannot be recorded, so they are taken
    // back (the gauges are not rescaled yet).
    before.Restore(*document);
    return false;
  }
  const std::uint32_t count = static_cast<std::uint32_t>(changed.size());
  void* block = nullptr;
  if (!document->AddUndoData(this, PlayerUndoBlockSize(count), &block, 0, false)) {
    // The entities are still untouched at this point, so restoring the snapshot is enough to undo
    // everything.
    before.Restore(*document);
    return false;
  }
  SGaugeRecord* records = nullptr;
  if (block != nullptr) {
    // The block is raw memory, so the header is constructed in place before its fields are used.
    // The gauge records lie behind it, in the room PlayerUndoBlockSize allowed for.
    auto* header = new (block) SPlayerUndoHeader();
    StoreStreams(*header, before);
    header->count = count;
    records = header->Records();
  }
  for (std::uint32_t i = 0; i < count; ++i) {
    SEntity* entity = changed[i];
    // Saves the gauges before they are rescaled. Without a block the entities are adjusted all the
    // same, only unrecorded.
    if (records != nullptr) records[i] = SGaugeRecord{entity->Id.uqId, entity->fHp, entity->fMana};
    const float hpMax = TypeMaximumHp(entity), manaMax = TypeMaximumMana(entity);
    // Needs the entity's old maximum, so fMaxHp and fMaxMana are assigned only after both gauges:
    // 60 of 120 becomes 100 of 200.
    entity->fHp = RescaleGauge(entity->fHp, entity->fMaxHp, hpMax);
    entity->fMana = RescaleGauge(entity->fMana, entity->fMaxMana, manaMax);
    entity->fMaxHp = hpMax;
    entity->fMaxMana = manaMax;
  }
  return true;
}

bool CPlayerPropertiesAction::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int mode) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (data != nullptr && document != nullptr) {
    auto* header = static_cast<SPlayerUndoHeader*>(data);
    // Read before Restore replaces the players, for the comparison in RenamePlayers at the end.
    const std::vector<std::string> names = PlayerNames();
    // Without both streams the players stay as they are, but the gauge records below are still
    // replayed.
    if (header->playerBytes != nullptr && header->forceBytes != nullptr) {
      PlayerSnapshot stored;
      stored.playerStream.assign(header->playerBytes, header->playerBytes + header->playerLength);
      stored.forceStream.assign(header->forceBytes, header->forceBytes + header->forceLength);
      if (header->pShared != nullptr) stored.shared = std::make_shared<const CTechTreeSharedSettings>(*header->pShared);
      // The present state has to be captured before Restore overwrites it. It replaces the stored
      // streams only after a successful restore; otherwise the block keeps what it had.
      const PlayerSnapshot now = PlayerSnapshot::Take(*document);
      if (stored.Restore(*document)) {
        FreeStreams(*header);
        StoreStreams(*header, now);
      }
    }
    SGaugeRecord* records = header->Records();
    for (std::uint32_t i = 0; i < header->count; ++i) {
      SGaugeRecord& record = records[i];
      // Entities are looked up by id, not by a kept pointer. One that no longer exists is skipped
      // and its record stays as it is.
      SEntity* entity = g_pEditorWorld != nullptr ? g_pEditorWorld->FindById(record.id) : nullptr;
      if (entity == nullptr) continue;
      const SGaugeRecord kept{entity->Id.uqId, entity->fHp, entity->fMana};
      // The maxima come from the types, which Restore has just put back, so this must follow it.
      // The stored gauges are then capped at these maxima rather than rescaled.
      entity->fMaxHp = TypeMaximumHp(entity);
      entity->fMaxMana = TypeMaximumMana(entity);
      entity->fHp = record.hitPoints < entity->fMaxHp ? record.hitPoints : entity->fMaxHp;
      entity->fMana = record.secondGauge < entity->fMaxMana ? record.secondGauge : entity->fMaxMana;
      // The values from before this replay go into the record, which turns it round for the next
      // one.
      record = kept;
    }
    RenamePlayers(names);
  }
  // The tree is repainted only by a call that carries no data and has an end mode, not once for
  // each block.
  if (data == nullptr && IsEndMode(mode)) RepaintEntityTree();
  return true;
}

void CPlayerPropertiesAction::ReleaseUndoData(void* data, std::int32_t /*value*/) {
  // Frees what the header points to, not the block itself, which is not allocated by this class.
  if (data != nullptr) FreeStreams(*static_cast<SPlayerUndoHeader*>(data));
}

CPlayerPropertiesAction& PlayerPropertiesAction() {
  static CPlayerPropertiesAction action;
  return action;
}

// ---------------------------------------------------------------- scenario action

void CScenarioPropertiesAction::Run(CEditorView* view, bool infoPage) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (document == nullptr) return;
  ScenarioPropertySet edited = ScenarioPropertySet::FromDocument(*document);
  if (PropertySheets().ScenarioSheet(view, edited, infoPage)) RecordChange(view, edited, false);
}

void CScenarioPropertiesAction::UseScenarioSettings(CEditorView* view) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (document == nullptr) return;
  ScenarioPropertySet edited = ScenarioPropertySet::FromDocument(*document);
  // The edited set equals the document except for this flag, so RecordChange can be told to write
  // the flag alone.
  edited.useScenarioSettings = 1;
  RecordChange(view, edited, true);
}

// Puts up to two blocks into one undo action: the players' block when the scenario settings flag
// changes, then the scenario set. With `alreadyApplied` only the flag is written and the other
// fields are left alone. The action is ended when something was recorded and cancelled otherwise.
void CScenarioPropertiesAction::RecordChange(CEditorView* view, const ScenarioPropertySet& edited,
                                             bool alreadyApplied) {
  CEditorDocument* document = view != nullptr ? view->GetDocument() : nullptr;
  if (document == nullptr) return;
  // Taken ahead of the flag change below, so the old flag is part of the set that gets stored.
  const ScenarioPropertySet before = ScenarioPropertySet::FromDocument(*document);
  // Refused: nothing changes.
  if (!document->BeginUndoAction(this, 0, false, kScenarioPropertiesActionName)) return;
  bool playersChanged = false;
  if (edited.useScenarioSettings != document->m_ucUseScenarioSettings) {
    const PlayerSnapshot players = PlayerSnapshot::Take(*document);
    // The flag is also a byte of the player snapshot. Setting it between the two snapshots makes
    // Record see a difference even if no player changed otherwise.
    document->m_ucUseScenarioSettings = edited.useScenarioSettings;
    // Passes false for `begin`, because the action opened above is to take this block as well.
    playersChanged = PlayerPropertiesAction().Record(view, players, false);
    if (!document->IsRecordingUndo()) return;  // the block was refused and the action cancelled
  }
  if (alreadyApplied)
    document->m_ucUseScenarioSettings = edited.useScenarioSettings;
  else
    ApplyScenarioProperties(edited, view);
  if (ScenarioPropertiesDiffer(before, edited)) {
    void* block = nullptr;
    if (!document->AddUndoData(this, static_cast<std::int32_t>(sizeof(ScenarioPropertySet*)), &block, 0, false)) {
      // The edit was applied before the block was requested, so a refusal has to write the old set
      // back.
      ApplyScenarioProperties(before, view);
      return;
    }
    if (block != nullptr) *static_cast<ScenarioPropertySet**>(block) = new (std::nothrow) ScenarioPropertySet(before);
    document->EndUndoAction();
  } else if (playersChanged) {
    document->EndUndoAction();
  } else {
    document->CancelUndoAction();
  }
}

bool CScenarioPropertiesAction::ApplyUndoData(CEditorView* view, void* data, std::int32_t /*value*/, int /*mode*/) {
  // The document is reached through the view, so without one the step is skipped and the block
  // keeps its set.
  if (data == nullptr || view == nullptr || view->GetDocument() == nullptr) return true;
  auto*& stored = *static_cast<ScenarioPropertySet**>(data);
  if (stored == nullptr) return true;
  // Captured before the stored set is applied, then swapped into the block as in the map action.
  auto* now = new (std::nothrow) ScenarioPropertySet(ScenarioPropertySet::FromDocument(*view->GetDocument()));
  ApplyScenarioProperties(*stored, view);
  delete stored;
  stored = now;
  return true;
}

void CScenarioPropertiesAction::ReleaseUndoData(void* data, std::int32_t /*value*/) {
  if (data == nullptr) return;
  auto*& stored = *static_cast<ScenarioPropertySet**>(data);
  delete stored;
  // Leaves a null pointer behind, which ApplyUndoData and a further release both accept.
  stored = nullptr;
}

CScenarioPropertiesAction& ScenarioPropertiesAction() {
  static CScenarioPropertiesAction action;
  return action;
}

// Only opens the editor through the current sheets; no undo action is recorded here.
void CSoundEditorAction::Run(CEditorView* view) { PropertySheets().SoundEditor(view); }

CSoundEditorAction& SoundEditorAction() {
  static CSoundEditorAction action;
  return action;
}
