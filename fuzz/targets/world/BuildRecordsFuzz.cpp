// The saved records of building: a site's OnBuild part with its waiters
// and partner, and a builder's build part with its target and its two
// thinker records, read into parts without an entity. The first byte
// chooses the record. Whatever the bytes, the read ends in the record or in
// a result code; what was read saves again.
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "gamedata/entities/ConstructionShells.h"
#include "world/attributes/building/BuildController.h"
#include "world/attributes/building/OnBuild.h"
#include "world/math/WorldStream.h"

namespace {

// Sites read here reserve no ground.
class CBuildFuzzGround : public ISiteGround {
 public:
  BYTE GetOwner(const SEntity*) override { return 0; }
  bool HasOnBuildData(const SEntity*) override { return false; }
  bool HasOnWorldData(const SEntity*) override { return false; }
  float GetRadius(const SEntity*) override { return 0.0f; }
  void WalkMasks(const SEntity*, int, const std::function<void(DWORD& mask)>&) override {}
};

CSiteMarks& BuildFuzzMarks() {
  static CBuildFuzzGround ground;
  static CSiteMarks marks(ground);
  return marks;
}

bool BuildRecordsFuzzRead(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return false;
  static OnBuildShell siteShell;
  static BuildShell builderShell;
  CWorldStream reader(0, data + 1, size - 1);
  CWorldStream writer(1);
  try {
    if ((data[0] & 1) == 0) {
      OnBuildPart part(nullptr, nullptr, &siteShell, BuildFuzzMarks());
      part.SerializePart(reader);
      part.SerializePart(writer);
    } else {
      CBuildPart part(nullptr, nullptr, &builderShell);
      part.SerializePart(reader);
      part.SerializePart(writer);
    }
  } catch (CXxxCException&) {
    return false;
  }
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(build_records) {
  FuzzRunReader([&] { return BuildRecordsFuzzRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(build_records) {
  FuzzSeeds seeds;
  OnBuildShell siteShell;
  siteShell.cFlags = kOnBuildSelfBuilding;
  OnBuildPart site(nullptr, nullptr, &siteShell, BuildFuzzMarks());
  site.Progress = 42.5f;
  site.Stage = 1;
  site.WorkerCount = 2;
  site.BonusKind = 1;
  CWorldStream first(1);
  first.Write("\0", 1);
  site.SerializePart(first);
  // The writer keeps only ids of live entities: the waiters (two) and the
  // partner of the seed are put in by hand in place of the empty list and
  // the empty partner.
  std::vector<std::uint8_t> bytes = first.GetBuffer();
  bytes.resize(bytes.size() - 12);
  const std::uint8_t tail[] = {2, 0, 0, 0, 1, 0, 7, 0, 3, 0, 0, 0, 1, 0, 9, 0, 4, 0, 0, 0, 1, 0, 12, 0, 5, 0, 0, 0};
  bytes.insert(bytes.end(), tail, tail + sizeof tail);
  seeds.push_back(bytes);
  BuildShell builderShell;
  builderShell.cFlags = 0x21;
  CBuildPart builder(nullptr, nullptr, &builderShell);
  builder.m_fWorkTime = 100.0f;
  builder.m_dwLastWorkFrame = 345;
  builder.m_ucSaved = 1;
  builder.m_TunnelEnd.sp = CellPos{7, 9, 0};
  builder.m_dwTravelTime = 40;
  builder.GetBuildTarget()->m_dwOrder = 0x6;
  CWorldStream second(1);
  second.Write("\1", 1);
  builder.SerializePart(second);
  seeds.push_back(second.GetBuffer());
  return seeds;
}
