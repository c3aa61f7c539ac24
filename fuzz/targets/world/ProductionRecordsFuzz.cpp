// The saved records of production: a producer's queue record (its running
// and waiting items and its stocks) and a single item, read into a queue
// without an entity over a small table of three types. The first byte
// chooses the record. Whatever the bytes, the read ends in the record or in
// a result code; what was read saves again.
#include <array>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/attributes/production/ProductionQueue.h"
#include "world/entities/EntityTypes.h"
#include "world/math/WorldStream.h"

namespace {

// The types the records may name (1001 to 1003) and a producer's shell
// that lists them, with two running slots.
class CProductionFuzzTypes {
 public:
  CProductionFuzzTypes() : m_Types(4) {
    for (WORD i = 1; i <= 3; ++i) {
      m_Types[i].etiIndex.index = i;
      m_Types[i].etiIndex.dwUniqueId = 1000 + i;
      m_Types[i].OnProduceShell = std::make_unique<OnProduceShell>();
      m_Types[i].OnProduceShell->fBuildTime = 100.0f * i;
      m_Types[i].OnProduceShell->resources.af[0] = 10.0f;
      m_Shell.produceableTypes.push_back({m_Types[i].etiIndex, 0, 0, 5});
    }
    m_Shell.cMaxNumParallelProduces = 2;
  }
  // The table is published for one read; the player records come back as
  // they were.
  void Begin() {
    for (int i = 0; i < kPlayerSlotCount; ++i) m_Saved[static_cast<std::size_t>(i)] = g_aPlayerRecords[i];
    m_pFormer = g_pEntityTypes;
    m_wFormerCount = g_wEntityTypeCount;
    SetGlobalEntityTypes(m_Types.data(), 3);
  }
  void End() {
    SetGlobalEntityTypes(m_pFormer, m_wFormerCount);
    for (int i = 0; i < kPlayerSlotCount; ++i) g_aPlayerRecords[i] = m_Saved[static_cast<std::size_t>(i)];
  }
  const ProduceShell* Shell() const { return &m_Shell; }
  SEntityTypeRef Ref(int i) const { return m_Types[static_cast<std::size_t>(i)].etiIndex; }

 private:
  std::vector<SEntityType> m_Types;
  ProduceShell m_Shell;
  std::array<SPlayerRecord, kPlayerSlotCount> m_Saved;
  SEntityType* m_pFormer = nullptr;
  WORD m_wFormerCount = 0;
};

CProductionFuzzTypes& ProductionFuzzTypes() {
  static CProductionFuzzTypes types;
  return types;
}

bool ProductionRecordsFuzzRead(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  CProductionFuzzTypes& types = ProductionFuzzTypes();
  types.Begin();
  CWorldStream reader(3, data + 1, size - 1);
  CWorldStream writer(1);
  bool read = true;
  try {
    if ((data[0] & 1) == 0) {
      ProducePart part(nullptr, nullptr, types.Shell());
      part.SerializePart(reader);
      part.SerializePart(writer);
      part.GetAverageRemaining();
    } else {
      ProduceItem item;
      item.Serialize(reader);
      item.GetProductType();
      item.Serialize(writer);
    }
  } catch (CXxxCException&) {
    read = false;
  }
  types.End();
  return read;
}

}  // namespace

VORNA_FUZZ_TARGET(production_records) {
  FuzzRunReader([&] { return ProductionRecordsFuzzRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(production_records) {
  FuzzSeeds seeds;
  CProductionFuzzTypes& types = ProductionFuzzTypes();
  types.Begin();
  ProducePart part(nullptr, nullptr, types.Shell());
  {
    // A queue with one running item, two waiting ones and some stock, as a
    // saved game holds it.
    std::vector<BYTE> bytes;
    auto item = [&](int type, float progress, BYTE owner) {
      ProduceItem i;
      i.product = types.Ref(type);
      i.ucOwner = owner;
      i.fProgress = progress;
      i.dwShownStage = progress > 0.0f ? 1 : 0;
      CWorldStream out(1);
      i.Serialize(out);
      return out.GetBuffer();
    };
    CWorldStream out(1);
    DWORD count = 1;
    out.SerializeU32(count);
    const std::vector<BYTE> running = item(1, 40.0f, 1);
    out.Write(running.data(), running.size());
    count = 2;
    out.SerializeU32(count);
    for (int type : {2, 3}) {
      const std::vector<BYTE> waiting = item(type, 0.0f, 2);
      out.Write(waiting.data(), waiting.size());
    }
    for (DWORD stock : {1u, 0u, 4u}) out.SerializeU32(stock);
    DWORD place = 0xFFFFFFFFu;  // no place among a controller's thinkers
    out.SerializeU32(place);
    // The empty queue our writer makes, then the queue read from those
    // bytes and written again.
    CWorldStream empty(1);
    empty.Write("\2", 1);
    part.SerializePart(empty);
    seeds.push_back(empty.GetBuffer());
    CWorldStream in(3, out.GetBuffer().data(), out.GetBuffer().size());
    part.SerializePart(in);
    CWorldStream full(1);
    full.Write("\0", 1);
    part.SerializePart(full);
    seeds.push_back(full.GetBuffer());
    // A single item.
    CWorldStream single(1);
    single.Write("\1", 1);
    const std::vector<BYTE> one = item(3, 250.0f, 0);
    single.Write(one.data(), one.size());
    seeds.push_back(single.GetBuffer());
  }
  types.End();
  return seeds;
}
