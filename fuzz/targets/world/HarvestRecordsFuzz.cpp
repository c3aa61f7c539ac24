// The saved records of harvesting: a resource part, and a worker's harvest
// part with its harvest target, read into parts without an entity. The
// first byte chooses the record. Whatever the bytes, the read ends in the
// record or in a result code; what was read saves again.
#include <vector>

#include "fuzz/FuzzPartRecords.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/entities/EconomyShells.h"
#include "world/attributes/harvest/Harvest.h"
#include "world/attributes/harvest/OnGather.h"
#include "world/math/WorldStream.h"

VORNA_FUZZ_TARGET(harvest_records) {
  static OnHarvestShell firstShell;
  static HarvestShell secondShell;
  FuzzRunReader(
      [&] { return FuzzReadEitherPartRecord<ResourcePart, CHarvestPart>(data, size, &firstShell, &secondShell); });
  return 0;
}

VORNA_FUZZ_SEEDS(harvest_records) {
  FuzzSeeds seeds;
  OnHarvestShell resourceShell;
  resourceShell.fResourceAmount = 100.0f;
  ResourcePart resource(nullptr, nullptr, &resourceShell);
  resource.m_fResourceAmount = 40.0f;
  resource.m_ucSpare = 1;
  CWorldStream first(1);
  first.Write("\0", 1);
  resource.SerializePart(first);
  seeds.push_back(first.GetBuffer());
  HarvestShell workerShell;
  workerShell.CarryableAmount[1] = 10.0f;
  CHarvestPart worker(nullptr, nullptr, &workerShell);
  worker.m_fCarringAmount[1] = 6.0f;
  worker.m_cCarringType = 1;
  worker.m_bClaim = 1;
  worker.GetHarvestTarget()->m_dwOrder = 0x42;
  CWorldStream second(1);
  second.Write("\1", 1);
  worker.SerializePart(second);
  seeds.push_back(second.GetBuffer());
  return seeds;
}
