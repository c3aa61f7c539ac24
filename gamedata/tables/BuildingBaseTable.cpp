/*
 * Loads, saves and looks up the ground cells that belong to an entity type. Loading runs through
 * nested readers for item, season and variant into a separate vector, which joins m_Items once the
 * whole document has been read. AssignBuildingBases then fills m_TypeBases with pointers into
 * m_Items for one season, and FindTypeBase looks only there, so it finds nothing before an
 * assignment. A successful load, Append and Clear drop these pointers, so an assignment has to
 * follow them before lookups work again.
 */
#include "gamedata/tables/BuildingBaseTable.h"

#include <algorithm>
#include <string>

#include <libxml/tree.h>

#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "files/AtomicFile.h"
#include "files/MemoryStream.h"
#include "files/XmlArchive.h"
#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/GameData.h"

CBuildingBaseTable g_BuildingBases;

namespace {

// The order fixes the file ids: season s is written as block 20 + 10 * s, so Winter at index 2 is
// block 40. The reader goes by the id and does not compare the names.
const char* const kBuildingBaseSeasonNames[kBuildingBaseSeasons] = {"Summer", "Fall", "Winter", "Spring"};
// Variant v is written as block 10 + 10 * v, so PosXY at index 3 is block 40.
const char* const kBuildingBaseVariantNames[kBuildingBaseVariants] = {"Pos", "PosX", "PosY", "PosXY"};
// No element of the document is shorter than this: a count can ask for no
// more entries than the document could hold.
constexpr std::size_t kBuildingBaseSmallestElement = 8;

// An element counts as a block when it carries a "pid" attribute. Without a current element the
// answer is false, which the callers treat as a value.
bool BuildingBaseAtBlock(CXmlArchive& ar) {
  xmlNodePtr node = ar.GetCurrentElement();
  return node != nullptr && xmlHasProp(node, reinterpret_cast<const xmlChar*>("pid")) != nullptr;
}

// A value where a block belongs, or a block where a value belongs, is
// passed over whole.
bool BuildingBaseTakeBlock(CXmlArchive& ar) {
  if (BuildingBaseAtBlock(ar)) return true;
  ar.NextElement();
  return false;
}

bool BuildingBaseTakeValue(CXmlArchive& ar) {
  if (!BuildingBaseAtBlock(ar)) return true;
  ar.NextElement();
  return false;
}

// Reads until id 0 ends the block. The ids may come in any order, and a list without a TerrainType
// value keeps its default.
void BuildingBaseReadList(CXmlArchive& ar, SBuildingBaseList& list, std::size_t limit) {
  for (DWORD id = ar.ReadNextId(); id != 0; id = ar.ReadNextId()) {
    if (id == 10 && BuildingBaseTakeValue(ar)) {
      list.TerrainType = ar.ReadUInt();
    } else if (id == 20 && BuildingBaseTakeValue(ar)) {
      const DWORD n = ar.ReadUInt();
      // The count only reserves memory; the cells themselves come from the blocks with id 30. A
      // document of 800 bytes gives a limit of 100, so a count of 4000000000 still reserves no
      // more than 100 cells.
      list.Cells.reserve(std::min<std::size_t>(n, limit));
    } else if (id == 30 && BuildingBaseTakeBlock(ar)) {
      // The cell starts at 0, 0 because SaveToMemory leaves out a coordinate that is zero.
      list.Cells.push_back({0, 0});
      SBuildingBaseCell& cell = list.Cells.back();
      for (DWORD c = ar.ReadNextId(); c != 0; c = ar.ReadNextId()) {
        if ((c == 10 || c == 20) && BuildingBaseTakeValue(ar)) {
          // Keeps the low 16 bits and reads them as signed: 65535 becomes -1 and 70000 becomes
          // 4464.
          const SHORT v = static_cast<SHORT>(static_cast<WORD>(ar.ReadInt()));
          (c == 10 ? cell.x : cell.y) = v;
        } else if (c != 10 && c != 20) {
          ar.NextElement();
        }
      }
    } else if (id != 10 && id != 20 && id != 30) {
      // A known id that failed its block or value test was already passed over by that test.
      // Stepping on here as well could lose the element after it, so only unknown ids reach this
      // line.
      ar.NextElement();
    }
  }
}

void BuildingBaseReadBlock(CXmlArchive& ar, SBuildingBaseBlock& block, std::size_t limit) {
  for (DWORD id = ar.ReadNextId(); id != 0; id = ar.ReadNextId()) {
    // Turns the block id into the variant index: 10 gives 0 and 40 gives 3. The subtraction is
    // unsigned, so an id below 10 wraps to a huge number and fails the range test.
    const DWORD v = id / 10 - 1;
    if (id % 10 == 0 && v < kBuildingBaseVariants) {
      if (BuildingBaseTakeBlock(ar)) BuildingBaseReadList(ar, block.aLists[v], limit);
    } else {
      ar.NextElement();
    }
  }
}

void BuildingBaseReadItem(CXmlArchive& ar, SBuildingBaseItem& item, std::size_t limit) {
  for (DWORD id = ar.ReadNextId(); id != 0; id = ar.ReadNextId()) {
    if (id == 10) {
      if (BuildingBaseTakeValue(ar)) item.dwEntityTypeUniqueId = ar.ReadUInt();
      continue;
    }
    // Seasons begin at id 20, so 20 gives 0 (Summer) and 50 gives 3 (Spring), while 60 gives 4 and
    // is passed over.
    const DWORD s = id / 10 - 2;
    if (id % 10 == 0 && s < kBuildingBaseSeasons) {
      if (BuildingBaseTakeBlock(ar)) BuildingBaseReadBlock(ar, item.aSeasons[s], limit);
    } else {
      ar.NextElement();
    }
  }
}

}  // namespace

// Only cells count: a block whose lists differ from the default in nothing but TerrainType is
// still empty, and SaveToMemory leaves it out.
bool SBuildingBaseBlock::IsEmpty() const {
  return std::all_of(std::begin(aLists), std::end(aLists), [](const SBuildingBaseList& l) { return l.IsEmpty(); });
}

bool SBuildingBaseItem::IsEmpty() const {
  return std::all_of(std::begin(aSeasons), std::end(aSeasons), [](const SBuildingBaseBlock& b) { return b.IsEmpty(); });
}

DWORD CBuildingBaseTable::LoadBuildingBases() {
  std::vector<BYTE> bytes;
  // The data folder's own file, where the building-base editor saves it,
  // comes before the copy of the archives.
  std::string own = g_GameData.GetDataPath();
  bool read = false;
  // Without a data path the first try is left out, as the bare file name is what the second try
  // asks for anyway.
  if (!own.empty()) {
    if (own.back() != '/' && own.back() != '\\') own += '/';
    own += kBuildingBaseFileName;
    read = g_GameData.ReadDataFile(own.c_str(), bytes);
  }
  if (!read && !g_GameData.ReadDataFile(kBuildingBaseFileName, bytes)) return XXX_OK;
  return LoadFromMemory(bytes.data(), static_cast<DWORD>(bytes.size()));
}

DWORD CBuildingBaseTable::LoadFromMemory(const void* data, DWORD size) {
  // Read into a list of its own first: a damaged document adds nothing.
  std::vector<SBuildingBaseItem> items;
  // This bounds every reservation made from a count in the document, so memory use follows the
  // real size of the data rather than a number written in it.
  const std::size_t limit = size / kBuildingBaseSmallestElement;
  std::size_t announced = 0;
  try {
    CMemoryStream stream;
    stream.OpenRead(data, static_cast<int>(size));
    CXmlArchive ar(&stream);
    ar.SetName(kBuildingBaseFileName);
    ar.BeginRead();
    for (DWORD id = ar.ReadNextId(); id != 0; id = ar.ReadNextId()) {
      if (id == 10 && BuildingBaseTakeValue(ar)) {
        announced = std::min<std::size_t>(ar.ReadUInt(), limit);
        items.reserve(announced);
      } else if (id == 20 && BuildingBaseTakeBlock(ar)) {
        items.emplace_back();
        BuildingBaseReadItem(ar, items.back(), limit);
      } else if (id != 10 && id != 20) {
        ar.NextElement();
      }
    }
  } catch (CXxxException& e) {
    // Items read before the exception go away with the local vector; m_Items and the assigned
    // references are still as they were.
    return e.GetCode();
  }
  // The assigned references point into the items, which may move.
  m_TypeBases.clear();
  // Makes room for the announced count when it is larger than the number read: with 3 items
  // present, 5 read and 8 announced, the capacity is at least 11.
  m_Items.reserve(m_Items.size() + std::max(items.size(), announced));
  for (SBuildingBaseItem& item : items) m_Items.push_back(std::move(item));
  return XXX_OK;
}

std::vector<BYTE> CBuildingBaseTable::SaveToMemory() const {
  CMemoryStream stream;
  stream.OpenWrite(0, 4096);
  stream.Open(STREAM_WRITE);
  {
    // The inner scope ends the archive before the stream's buffer is read below.
    CXmlArchive ar(&stream);
    ar.BeginWrite();
    if (!m_Items.empty()) ar.WriteUInt(10, "iNumItems", static_cast<DWORD>(m_Items.size()));
    for (const SBuildingBaseItem& item : m_Items) {
      ar.BeginBlock(20, "Item");
      ar.WriteUInt(10, "dwEntityTypeUniqueId", item.dwEntityTypeUniqueId);
      for (int s = 0; s < kBuildingBaseSeasons; ++s) {
        const SBuildingBaseBlock& block = item.aSeasons[s];
        if (block.IsEmpty()) continue;
        ar.BeginBlock(static_cast<DWORD>(20 + 10 * s), kBuildingBaseSeasonNames[s]);
        for (int v = 0; v < kBuildingBaseVariants; ++v) {
          const SBuildingBaseList& list = block.aLists[v];
          // A list without cells is dropped together with its TerrainType, which then reads back
          // as kBuildingBaseDefaultTerrain.
          if (list.IsEmpty()) continue;
          ar.BeginBlock(static_cast<DWORD>(10 + 10 * v), kBuildingBaseVariantNames[v]);
          ar.WriteUInt(10, "TerrainType", list.TerrainType);
          ar.WriteUInt(20, "iNumCoordinates", static_cast<DWORD>(list.Cells.size()));
          for (const SBuildingBaseCell& cell : list.Cells) {
            ar.BeginBlock(30, "Coordinate");
            if (cell.x != 0) ar.WriteInt(10, "x", cell.x);
            if (cell.y != 0) ar.WriteInt(20, "y", cell.y);
            ar.EndBlock();
          }
          ar.EndBlock();
        }
        ar.EndBlock();
      }
      ar.EndBlock();
    }
    ar.EndWrite();
  }
  const BYTE* bytes = stream.GetBuffer();
  // The bytes are copied out because the stream is local and ends with this function.
  return std::vector<BYTE>(bytes, bytes + stream.GetSize());
}

// A null or empty folder leaves the bare file name, which is relative to the current directory.
DWORD CBuildingBaseTable::SaveBuildingBases(const char* folder) const {
  std::string path = folder != nullptr ? folder : "";
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += kBuildingBaseFileName;
  try {
    // The whole document is built in memory first, so an exception while building it comes before
    // the file is touched.
    const std::vector<BYTE> bytes = SaveToMemory();
    XxxWriteFileAtomic(path.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  } catch (CXxxException& e) {
    return e.GetCode();
  }
  return XXX_OK;
}

void CBuildingBaseTable::AssignBuildingBases(const SEntityType* types, int count, int season) {
  m_TypeBases.clear();
  if (types == nullptr || count <= 0) return;
  // A season out of range counts as Summer.
  if (season < 0 || season >= kBuildingBaseSeasons) season = 0;
  // When two items name the same type, the later one decides, because it overwrites the entry of
  // the earlier one.
  for (const SBuildingBaseItem& item : m_Items) {
    for (int i = 0; i < count; ++i) {
      if (types[i].etiIndex.dwUniqueId != item.dwEntityTypeUniqueId) continue;
      const SBuildingBaseBlock* block = &item.aSeasons[season];
      if (block->IsEmpty()) block = &item.aSeasons[0];
      // A new map entry starts with all its pointers null, so the slots not set here read as no
      // reference. If the Summer block is empty too, the first slot is null as well.
      m_TypeBases[item.dwEntityTypeUniqueId].apBlocks[0] = block->IsEmpty() ? nullptr : block;
      // One match is enough, since the reference is stored by unique id and not by position in the
      // array.
      break;
    }
  }
}

const SBuildingBaseList* CBuildingBaseTable::FindTypeBase(const SEntityType* type, int kind, int variant) const {
  if (type == nullptr) return nullptr;
  static constexpr int kReference[kBuildingBaseKinds] = {0, 2, 1};
  if (kind < 1 || kind > kBuildingBaseKinds || variant < 0 || variant >= kBuildingBaseVariants) return nullptr;
  const auto found = m_TypeBases.find(type->etiIndex.dwUniqueId);
  if (found == m_TypeBases.end()) return nullptr;
  const SBuildingBaseBlock* block = found->second.apBlocks[kReference[kind - 1]];
  if (block == nullptr) return nullptr;
  // The "Pos" list is returned even when it has no cells. With only PosX filled, asking for PosY
  // gives a list that is not null but empty, so callers have to check for both.
  return !block->aLists[variant].IsEmpty() ? &block->aLists[variant] : &block->aLists[0];
}

// Returns the first item with the id. The pointer holds only until the table grows or is cleared.
SBuildingBaseItem* CBuildingBaseTable::FindBuildingBase(DWORD dwUniqueId) {
  for (SBuildingBaseItem& item : m_Items)
    if (item.dwEntityTypeUniqueId == dwUniqueId) return &item;
  return nullptr;
}

// Does not look for an existing item with the same id; callers that want one item per type call
// FindBuildingBase first.
SBuildingBaseItem* CBuildingBaseTable::Append(DWORD dwUniqueId) {
  // The assigned references point into the items: appending may move them.
  m_TypeBases.clear();
  m_Items.emplace_back();
  m_Items.back().dwEntityTypeUniqueId = dwUniqueId;
  return &m_Items.back();
}

void CBuildingBaseTable::Clear() {
  m_Items.clear();
  m_TypeBases.clear();
}
