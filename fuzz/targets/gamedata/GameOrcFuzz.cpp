// "Game.orc" with every table, the entity types and their action trees, in
// the binary form (a chunk archive) or the XML form; a table that loads is
// written back as the editor would.
#include <algorithm>
#include <cstring>
#include <memory>

#include "files/PropertyArchive.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/actions/ActionDefinition.h"
#include "gamedata/entities/EntityTypeTable.h"
#include "gamedata/tables/GameDataTables.h"

namespace {

constexpr DWORD kEverySection = GAMEDATA_LOAD_TABLES | GAMEDATA_LOAD_ENTITY_TYPES | GAMEDATA_LOAD_ACTION_TREES;

// A memory stream grows by a fixed step. A large fixed step (4 MB) asked
// for and zeroed a block of that size for every input, which took most of
// the target's time; a small one copies a big table's image over and over.
// This one starts at 64 KB and doubles its room whenever it grows.
class CDoublingStream : public CMemoryStream {
 public:
  void Write(const void* pData, int iLength) override {
    if (iLength > GetCapacity() - Tell()) SetGrowStep(std::max(GetCapacity(), 1 << 16));
    CMemoryStream::Write(pData, iLength);
  }
};

bool Load(const std::uint8_t* data, std::size_t size) {
  CGameDataTables tables;
  tables.SetEntityTypes(std::make_unique<CEntityTypeTable>());
  tables.Reset(kEverySection);
  CActionTreeBuilder builder;
  tables.m_pActionTreeBuilder = &builder;
  CMemoryStream input;
  input.OpenRead(data, static_cast<int>(size));
  DWORD result = 0;
  if (size >= 4 && std::memcmp(data, "\xCF\x70\xFE\xED", 4) == 0) {
    result = tables.LoadFromStreamChecked(&input);
  } else {
    CXmlPropertyArchive xml(&input);
    bool bNotArchive = false;
    result = tables.LoadFromArchive(&xml, static_cast<int>(size), &bNotArchive);
  }
  if (result != 0) return false;
  CDoublingStream output;
  output.OpenWrite(0, 1 << 16);
  output.Open(STREAM_WRITE);
  CBinPropertyArchive writer(&output);
  writer.BeginWrite();
  tables.WriteKeyed(&writer);
  writer.Close();
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(game_orc) {
  FuzzRunReader([&] { return Load(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(game_orc) {
  FuzzSeeds seeds;
  for (bool bXml : {false, true}) {
    FuzzBytes image = FuzzMakeGameOrcImage(bXml);
    if (!image.empty()) seeds.push_back(std::move(image));
  }
  return seeds;
}
