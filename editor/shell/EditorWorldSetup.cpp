/*
 * Prepares the global entity types for the editor and keeps three side tables beside them, all
 * subscripted by type index: defaults, variant lists and a mark for types whose variant flag was
 * added here. EditorSetupWorld must run first, since it sizes the tables and seeds each eligible
 * type's list with the type's own name. BuildEditorTypeVariantLists then extends the seeded lists
 * with model parts from the registered source. The lookups only read the tables, and pointers they
 * return go stale once the tables are cleared or set up again.
 */
#include "editor/shell/EditorWorldSetup.h"

#include <algorithm>
#include <new>

#include "gamedata/entities/FootprintShells.h"
#include "world/entities/EntityTypes.h"

namespace {

std::vector<SEditorTypeDefaults> g_EditorTypeDefaults;
std::vector<std::vector<SEditorTypeVariant>> g_EditorTypeVariants;
// The types whose variant mark the set-up added (the game data's word did
// not carry it).
std::vector<bool> g_EditorAddedVariantMarks;
PFN_EditorModelParts g_pfnEditorModelParts = nullptr;

// A type has a footprint when it carries a square base or stands on the world.
bool SetupTypeHasFootprint(const SEntityType& type) { return type.SquareBaseShell != nullptr || type.OnWorldShell != nullptr; }

}  // namespace

int EditorSetupWorld() {
  FreeGlobalTypes();
  const int count = g_pEntityTypes != nullptr ? g_wEntityTypeCount : 0;
  try {
    // Type indices start at 1, so count + 1 entries let an index serve directly as subscript; with
    // 5 types the subscripts run from 0 to 5.
    g_EditorTypeDefaults.assign(static_cast<size_t>(count) + 1, SEditorTypeDefaults{});
    g_EditorTypeVariants.assign(static_cast<size_t>(count) + 1, {});
    g_EditorAddedVariantMarks.assign(static_cast<size_t>(count) + 1, false);
  } catch (const std::bad_alloc&) {
    // An earlier assign may have succeeded, so all three tables are emptied and the lookups find
    // nothing after a failure.
    FreeGlobalTypes();
    return static_cast<int>(0x80048008u);
  }
  if (count >= 1) g_pEntityTypes[1].szName = kWorldTypeName;
  if (count >= 2) g_pEntityTypes[2].szName = kGroundDimensionTypeName;
  for (int index = 3; index <= count; ++index) {
    SEntityType& type = g_pEntityTypes[index];
    type.etiIndex.index = index;
    if ((type.dwFlags & kEditorDrawnPlainFlags) != 0) type.dwFlags |= kEditorPlainObjectFlag;
    if ((type.dwFlags2 & kEditorObjectFlag2) != 0) {
      type.cType = 3;
      type.dwFlags |= kEditorPlainObjectFlag;
    }
    const char* name = type.szName;
    if (name != nullptr && name[0] != '\0' && SetupTypeHasFootprint(type) && type.etiIndex.dwUniqueId != kEditorNoVariantType) {
      // Must be read before the next line sets the flag, or no type would ever be marked as added.
      g_EditorAddedVariantMarks[static_cast<size_t>(index)] = (type.dwFlags2 & kEditorVariantFlag2) == 0;
      type.dwFlags2 |= kEditorVariantFlag2;
      g_EditorTypeVariants[static_cast<size_t>(index)] = {{0, name, nullptr, 0}};
    }
  }
  return 0;
}

void FreeGlobalTypes() {
  g_EditorTypeDefaults.clear();
  g_EditorTypeVariants.clear();
  g_EditorAddedVariantMarks.clear();
}

bool EditorSetupAddedVariantMark(int index) {
  return index >= 0 && static_cast<size_t>(index) < g_EditorAddedVariantMarks.size() &&
         g_EditorAddedVariantMarks[static_cast<size_t>(index)];
}

const SEditorTypeDefaults* GetEditorTypeDefaults(int index) {
  if (index < 3 || static_cast<size_t>(index) >= g_EditorTypeDefaults.size()) return nullptr;
  return &g_EditorTypeDefaults[static_cast<size_t>(index)];
}

const std::vector<SEditorTypeVariant>* GetEditorTypeVariants(int index) {
  if (index < 0 || static_cast<size_t>(index) >= g_EditorTypeVariants.size()) return nullptr;
  const std::vector<SEditorTypeVariant>& list = g_EditorTypeVariants[static_cast<size_t>(index)];
  return list.empty() ? nullptr : &list;
}

void SetEditorModelPartSource(PFN_EditorModelParts source) { g_pfnEditorModelParts = source; }

void BuildEditorTypeVariantLists() {
  if (g_pfnEditorModelParts == nullptr || g_pEntityTypes == nullptr) return;
  std::vector<SEditorModelPart> parts;
  // Bounded by both sizes, so without a prior set-up the loop does nothing.
  const size_t count = std::min<size_t>(g_EditorTypeVariants.size(), static_cast<size_t>(g_wEntityTypeCount) + 1);
  for (size_t index = 1; index < count; ++index) {
    std::vector<SEditorTypeVariant>& list = g_EditorTypeVariants[index];
    // Only types seeded by the set-up can gain parts.
    if (list.empty()) continue;
    parts.clear();
    if (!g_pfnEditorModelParts(g_pEntityTypes[index], parts)) continue;
    for (const SEditorModelPart& part : parts) {
      if (part.name.empty()) continue;
      const bool listed = std::any_of(list.begin(), list.end(),
                                      [&](const SEditorTypeVariant& v) { return v.name == part.name; });
      // A variant's list position can differ from its part index: after the seeded name, parts 1
      // "A", 2 "A" and 3 "B" leave "A" at position 1 and "B" at position 2.
      if (!listed) list.push_back({part.index, part.name, part.pObject, 0});
    }
  }
}

// Returns the list position, not the part index; -1 covers both a type without a list and an
// unknown name.
int FindEditorTypeVariant(int index, const std::string& name) {
  const std::vector<SEditorTypeVariant>* list = GetEditorTypeVariants(index);
  if (list == nullptr) return -1;
  for (size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].name == name) return static_cast<int>(i);
  return -1;
}
