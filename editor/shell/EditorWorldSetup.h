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
struct SEditorTypeVariant {
  int index = 0;
  std::string name;
};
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
// The defaults and variants of a global type; null before the set-up or
// for a type without them.
const SEditorTypeDefaults* GetEditorTypeDefaults(int index);
const std::vector<SEditorTypeVariant>* GetEditorTypeVariants(int index);
