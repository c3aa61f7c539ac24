// The saved records of garrisons: an entering entity's garrison part with its
// garrison target, and a host's part with its occupants, partners and rally
// points, read into parts without an entity. The first byte chooses the
// record. Whatever the bytes, the read ends in the record or in a result
// code; what was read saves again.
#include <vector>

#include "fuzz/FuzzPartRecords.h"
#include "fuzz/FuzzSupport.h"
#include "gamedata/entities/EconomyShells.h"
#include "world/attributes/garrison/GarrisonTarget.h"
#include "world/attributes/garrison/OnGarrison.h"
#include "world/math/WorldStream.h"

VORNA_FUZZ_TARGET(garrison_records) {
  static GarrisonShell firstShell;
  static OnGarrisonShell secondShell;
  FuzzRunReader(
      [&] { return FuzzReadEitherPartRecord<GarrisonPart, GarrisonHostPart>(data, size, &firstShell, &secondShell); });
  return 0;
}

VORNA_FUZZ_SEEDS(garrison_records) {
  FuzzSeeds seeds;
  GarrisonShell unitShell;
  unitShell.cOccupiedSpace = 2;
  GarrisonPart unit(nullptr, nullptr, &unitShell);
  unit.m_bGarrisoned = 1;
  unit.m_dwSwitchFrame = 200;
  unit.m_dwTunnelWaitFrame = 215;
  unit.m_adwShellValues[1] = 7;
  unit.GetGarrisonTarget()->m_dwApproachFlags = 0x21;
  MapPos rally;
  rally.sp = CellPos{12, 14, 0};
  rally.FloatFromCell();
  unit.GetGarrisonTarget()->m_Rally.kind = Complexid::KIND_MAPPOS;
  unit.GetGarrisonTarget()->m_Rally.mpPos = rally;
  CWorldStream first(1);
  first.Write("\0", 1);
  unit.SerializePart(first);
  seeds.push_back(first.GetBuffer());
  OnGarrisonShell hostShell;
  hostShell.cNumMaxGarrisoner = 4;
  GarrisonHostPart host(nullptr, nullptr, &hostShell);
  host.m_dwLastAdmitFrame = 120;
  host.m_fOccupiedSpace = 1.0f;
  host.m_dwCaptureMask = 2;
  Complexid point;
  point.kind = Complexid::KIND_MAPPOS;
  point.mpPos = rally;
  host.m_Rally = {point, point};
  CWorldStream second(1);
  second.Write("\1", 1);
  host.SerializePart(second);
  seeds.push_back(second.GetBuffer());
  return seeds;
}
