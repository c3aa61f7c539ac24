/*
 * Converts the editor's base height layer to and from chunk bytes and gathers the entity types a
 * scenario uses. WriteBaseHeights counts the vertices whose base and shown heights differ and
 * picks the smaller of two layouts. The sparse reader changes only the vertices it is given, so
 * the layer must already hold the shown heights when it runs; the dense reader replaces every
 * value. The type lists come from entity records, and CollectReferencedTypes adds the numbers that
 * ScanTriggerTypeNumbers finds in the trigger text.
 */
#include "editor/data/EditorScenarioChunks.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/errors/XxxLog.h"
#include "editor/data/EditorMap.h"
#include "files/ChunkArchive.h"
#include "world/map/MapChunk.h"

namespace {

// Low byte first, matching GetU16, so the stored order does not depend on the host.
void PutU16(std::vector<BYTE>& out, WORD v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}

WORD GetU16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

bool Differs(float base, float shown) { return !(base == shown); }

// atoi's reading: leading blanks, an optional sign, the digits; false when
// no digit follows. Values beyond 32 bits are held at the limits.
bool ReadDecimal(const char* p, const char* end, long long& value) {
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p >= end || *p < '0' || *p > '9') return false;
  value = 0;
  // Capping at 2^32 after each digit keeps the next multiplication by ten far from overflow,
  // however long the digit run is.
  for (; p < end && *p >= '0' && *p <= '9'; ++p) value = std::min<long long>(value * 10 + (*p - '0'), 1LL << 32);
  if (negative) value = -value;
  value = std::clamp<long long>(value, INT_MIN, INT_MAX);
  return true;
}

}  // namespace

// Truncates and wraps, without saturating: 8.0 gives 5242.72, stored as 5242 and decoded as about
// 7.9989, while 60.0 gives 39320, whose low 16 bits read as -26216. Heights must therefore stay
// within the stored range.
SHORT EncodeBaseHeight(float h) {
  const float scaled = h * kBaseHeightEncodeFactor;
  if (!(scaled == scaled)) return 0;
  // The limits are the outermost floats that still fit a LONG, which keeps the cast defined. NaN
  // has to be caught before this, as clamp would let it through.
  const float limited = std::clamp(scaled, -2147483520.0f, 2147483520.0f);
  return static_cast<SHORT>(static_cast<WORD>(static_cast<DWORD>(static_cast<LONG>(limited)) & 0xFFFFu));
}

float DecodeBaseHeight(SHORT v) { return static_cast<float>(v) * kBaseHeightDecodeFactor * kBaseHeightRange; }

DWORD CountDifferingBaseHeights(const CEditorMap& map) {
  DWORD n = 0;
  const std::size_t count = std::min<std::size_t>(map.m_dwVertexCount, map.m_BaseHeights.size());
  for (std::size_t i = 0; i < count; ++i)
    if (Differs(map.m_BaseHeights[i], map.m_pVertices[i].fHeight)) ++n;
  return n;
}

void WriteBaseHeights(CChunkArchive& ar, const CEditorMap& map) {
  const DWORD vertices = map.m_dwVertexCount;
  if (map.m_BaseHeights.size() < vertices) return;
  const DWORD n = CountDifferingBaseHeights(map);
  if (n == 0) return;
  std::vector<BYTE> out;
  const LONG columns = map.m_iWidth + 1;
  // Sparse wins below a third of the vertices. A 64 x 64 map has 65 x 65 = 4225 vertices, so up to
  // 1408 differing ones (8448 bytes against 8450) go sparse and 1409 go dense.
  if (kBaseHeightSparseRecord * n < 2u * vertices) {
    out.reserve(kBaseHeightSparseRecord * n);
    for (DWORD i = 0; i < vertices; ++i) {
      if (!Differs(map.m_BaseHeights[i], map.m_pVertices[i].fHeight)) continue;
      // Vertices lie row by row with one more column than cells: at width 64, index 70 becomes x
      // 5, y 1.
      PutU16(out, static_cast<WORD>(i % static_cast<DWORD>(columns)));
      PutU16(out, static_cast<WORD>(i / static_cast<DWORD>(columns)));
      PutU16(out, static_cast<WORD>(EncodeBaseHeight(map.m_BaseHeights[i])));
    }
    ar.WriteChunk(kMapChunkEditorSparse, out.data(), static_cast<DWORD>(out.size()));
    return;
  }
  out.reserve(2u * vertices);
  for (DWORD i = 0; i < vertices; ++i) PutU16(out, static_cast<WORD>(EncodeBaseHeight(map.m_BaseHeights[i])));
  ar.WriteChunk(kMapChunkEditorDense, out.data(), static_cast<DWORD>(out.size()));
}

void ReadBaseHeightsSparse(CEditorMap& map, const BYTE* pData, DWORD dwSize) {
  if (map.m_BaseHeights.size() < map.m_dwVertexCount) return;
  const LONG columns = map.m_iWidth + 1;
  for (DWORD i = 0; i + kBaseHeightSparseRecord <= dwSize; i += kBaseHeightSparseRecord) {
    const WORD x = GetU16(pData + i), y = GetU16(pData + i + 2);
    // Equality is allowed because the last vertex column and row lie one past the last cell.
    if (x > map.m_iWidth || y > map.m_iHeight) continue;
    map.m_BaseHeights[static_cast<std::size_t>(y) * columns + x] =
        DecodeBaseHeight(static_cast<SHORT>(GetU16(pData + i + 4)));
  }
}

bool ReadBaseHeightsDense(CEditorMap& map, const BYTE* pData, DWORD dwSize) {
  const DWORD vertices = map.m_dwVertexCount;
  // The size must match exactly, for instance 8450 bytes for 4225 vertices; nothing is written to
  // the layer before this test.
  if (map.m_BaseHeights.size() < vertices || dwSize != 2u * vertices) {
    XxxLog("Map \"%s\": a dense base height chunk of %u bytes for %u vertices is ignored\n", map.m_szName,
           static_cast<unsigned>(dwSize), static_cast<unsigned>(vertices));
    return false;
  }
  for (DWORD i = 0; i < vertices; ++i) map.m_BaseHeights[i] = DecodeBaseHeight(static_cast<SHORT>(GetU16(pData + 2 * i)));
  return true;
}

const char* const kTriggerTypeMarkers[kTriggerTypeMarkerCount] = {
    " Type: ", " Face: ", " Item: ", " in: ", " Builder: ", " Building: ", " to: ", " Type "};

// Makes one pass over the text per marker, so the output is grouped by marker and not in text
// order. In " Type: 42 in: 7" the first pass adds 42 and the later " in: " pass adds 7.
void ScanTriggerTypeNumbers(const char* pszText, std::vector<DWORD>& out) {
  if (pszText == nullptr) return;
  const char* const end = pszText + std::strlen(pszText);
  for (const char* marker : kTriggerTypeMarkers) {
    const char* from = pszText;
    while (const char* hit = std::strstr(from, marker)) {
      // The token starts at the first blank from the occurrence's second
      // character (the marker's own trailing blank) and runs to the next.
      const char* start = static_cast<const char*>(std::memchr(hit + 1, ' ', static_cast<std::size_t>(end - hit - 1)));
      if (start == nullptr) break;
      const char* stop = static_cast<const char*>(std::memchr(start + 1, ' ', static_cast<std::size_t>(end - start - 1)));
      const char* tokenEnd = stop != nullptr ? stop : end;
      long long value = 0;
      if (ReadDecimal(start, tokenEnd, value) && value != 0) out.push_back(static_cast<DWORD>(static_cast<LONG>(value)));
      if (stop == nullptr) break;
      // Resumes on the blank that ended the token, not after it, since that blank may open the
      // next occurrence of the marker.
      from = stop;
    }
  }
}

std::vector<DWORD> CollectReferencedTypes(const std::vector<SEditorEntityInfo>& entities, const char* pszText) {
  std::vector<DWORD> list;
  for (const SEditorEntityInfo& entity : entities) {
    if (entity.cType != 3) continue;
    if (std::find(list.begin(), list.end(), entity.dwTypeUniqueId) == list.end()) list.push_back(entity.dwTypeUniqueId);
  }
  ScanTriggerTypeNumbers(pszText, list);
  return list;
}

void CollectPlayerTypes(const std::vector<SEditorEntityInfo>& entities, int typeCount,
                        std::vector<DWORD> (&lists)[kScenarioPlayerSlots]) {
  // The extra element makes an index equal to typeCount acceptable; a negative count is treated as
  // 0.
  const std::size_t flags = static_cast<std::size_t>(std::max(typeCount, 0)) + 1;
  std::vector<std::vector<bool>> seen(kScenarioPlayerSlots, std::vector<bool>(flags, false));
  for (std::vector<DWORD>& list : lists) list.clear();
  for (const SEditorEntityInfo& entity : entities) {
    if (entity.cIdKind == 6 || entity.ucOwner >= kScenarioPlayerSlots) continue;
    if (entity.iTypeIndex < 0 || static_cast<std::size_t>(entity.iTypeIndex) >= flags) continue;
    std::vector<bool>& owner = seen[entity.ucOwner];
    if (owner[static_cast<std::size_t>(entity.iTypeIndex)]) continue;
    // Repeats are recognised by type index, although the list receives the unique id, so the first
    // entity with an index decides which id is listed.
    owner[static_cast<std::size_t>(entity.iTypeIndex)] = true;
    lists[entity.ucOwner].push_back(entity.dwTypeUniqueId);
  }
}
