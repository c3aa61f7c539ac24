// The entity types made ready for the editor at start-up: the names of the
// two built-in types, each type's record of six defaults, the flag rules
// and the variant lists.
#pragma once

#include <string>
#include <vector>

#include "gamedata/entities/EntityType.h"

// The six 32-bit defaults attached to every type from 3 on.
struct SEditorTypeDefaults {
  LONG values[6] = {0, 0, -1, -1, 0, 0};
};
// A variant of a type: its index, name, the model part it shows (none for
// the type's whole model) and its flags.
struct SEditorTypeVariant {
  int index = 0;
  std::string name;
  const void* pPart = nullptr;
  DWORD dwFlags = 0;
};
// A named part of a type's model.
struct SEditorModelPart {
  int index = 0;
  const void* pObject = nullptr;
  std::string name;
};
// The named parts of the model of a type's first variant; false for a
// model without them. The engine side installs the real one; tests a fake.
using PFN_EditorModelParts = bool (*)(const SEntityType& type, std::vector<SEditorModelPart>& parts);
void SetEditorModelPartSource(PFN_EditorModelParts source);
// The one type that never gets a variant list of its own.
inline constexpr DWORD kEditorNoVariantType = 75883771u;
// Type flags of the set-up.
inline constexpr DWORD kEditorDrawnPlainFlags = 0x44000;
inline constexpr DWORD kEditorPlainObjectFlag = 0x10000;
inline constexpr DWORD kEditorObjectFlag2 = 0x400;
inline constexpr DWORD kEditorVariantFlag2 = 0x8000;

// Prepares the global table's types (g_pEntityTypes, 1 .. count) for the
// editor; 0, or 0x80048008 when memory runs out.
int EditorSetupWorld();
// Frees what the set-up attached to the types.
void FreeGlobalTypes();
// Whether the set-up put the variant mark into the type's second flag word
// itself (the game data's word lacked it); false before the set-up.
bool EditorSetupAddedVariantMark(int index);
// The defaults and variants of a global type; null before the set-up or
// for a type without them.
const SEditorTypeDefaults* GetEditorTypeDefaults(int index);
const std::vector<SEditorTypeVariant>* GetEditorTypeVariants(int index);
// For every type with a variant list whose first variant's model has named
// parts: each part whose name the list lacks is appended as a variant with
// the part's index, object and name. Repeating it adds nothing.
void BuildEditorTypeVariantLists();
// The position of the named variant in the type's list; -1 for none.
int FindEditorTypeVariant(int index, const std::string& name);
