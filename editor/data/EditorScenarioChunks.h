// The items of the scenario chunk stream that the editor computes: the
// base height layer of a map (sparse or dense, after the heights chunk),
// the entity types the scenario refers to (its type-3 entities and the
// numbers its trigger text names) and the entity types of every player.
#pragma once

#include <vector>

#include "platform/win32/Win32Types.h"
#include "world/scenario/Scenario.h"

class CChunkArchive;
class CEditorMap;

// Base heights are stored as 16-bit values covering -50 .. +50.
inline constexpr float kBaseHeightEncodeFactor = 655.34f;
inline constexpr float kBaseHeightDecodeFactor = 3.0518509e-05f;
inline constexpr float kBaseHeightRange = 50.0f;
inline constexpr DWORD kBaseHeightSparseRecord = 6;

// trunc(h x 655.34f), its low 16 bits (a value that is no number gives 0).
SHORT EncodeBaseHeight(float h);
// v x 3.0518509e-05f x 50.
float DecodeBaseHeight(SHORT v);

// The vertices whose base height differs from the shown height (an
// unordered comparison counts as different).
DWORD CountDifferingBaseHeights(const CEditorMap& map);
// Chunk 0x9010310 (6 x n bytes) when 6 x n < 2 x vertices, else 0x9010320
// (2 bytes per vertex); nothing when no vertex differs.
void WriteBaseHeights(CChunkArchive& ar, const CEditorMap& map);
// The sparse records (x, y, v); records outside the map are skipped, a
// remainder of the size is ignored.
void ReadBaseHeightsSparse(CEditorMap& map, const BYTE* pData, DWORD dwSize);
// One value per vertex. A chunk of another size is ignored (the base layer
// stays as it is, the shown heights); false then.
bool ReadBaseHeightsDense(CEditorMap& map, const BYTE* pData, DWORD dwSize);

// One live entity as the computed lists see it.
struct SEditorEntityInfo {
  DWORD dwTypeUniqueId = 0;
  int iTypeIndex = 0;
  BYTE cType = 0;
  BYTE ucOwner = 0;
  signed char cIdKind = 0;
};

// The eight markers of the trigger text that name entity types.
inline constexpr int kTriggerTypeMarkerCount = 8;
extern const char* const kTriggerTypeMarkers[kTriggerTypeMarkerCount];
// Appends the non-zero numbers that follow the markers in the text, each
// marker's occurrences in turn (no duplicates are removed).
void ScanTriggerTypeNumbers(const char* pszText, std::vector<DWORD>& out);
// The type-3 entities' types (each once), then the trigger text's numbers.
std::vector<DWORD> CollectReferencedTypes(const std::vector<SEditorEntityInfo>& entities, const char* pszText);
// Per player slot (0 to 13) the types of its entities, each once, in
// first-seen order; map entities (id kind 6) and owners outside the slots
// are passed over. typeCount: the number of entity types.
void CollectPlayerTypes(const std::vector<SEditorEntityInfo>& entities, int typeCount,
                        std::vector<DWORD> (&lists)[kScenarioPlayerSlots]);
