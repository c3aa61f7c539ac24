// One weapon's saved record (with its target link and its bullets' words),
// read into a weapon without a holder. Whatever the bytes, the read ends in
// the record or in a result code; what was read saves again.
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "gamedata/entities/WeaponShell.h"
#include "world/attributes/combat/Weapon.h"
#include "world/math/WorldStream.h"

namespace {

bool WeaponFuzzRead(const std::uint8_t* data, std::size_t size) {
  static WeaponShell shell;
  CWeapon weapon(nullptr, &shell, 0);
  CWorldStream reader(0, data, size);
  try {
    weapon.Serialize(reader);
  } catch (CXxxCException&) {
    return false;
  }
  CWorldStream writer(1);
  weapon.Serialize(writer);
  return true;
}

}  // namespace

VORNA_FUZZ_TARGET(weapon_record) {
  FuzzRunReader([&] { return WeaponFuzzRead(data, size); });
  return 0;
}

VORNA_FUZZ_SEEDS(weapon_record) {
  FuzzSeeds seeds;
  WeaponShell shell;
  shell.fRange = 5.0f;
  shell.dwUniqueId = 12;
  shell.Targeting.cFlags = 0x04;
  CWeapon plain(nullptr, &shell, 0);
  CWorldStream first(1);
  plain.Serialize(first);
  seeds.push_back(first.GetBuffer());
  // A weapon in its recover state aiming at a position, with counted shots.
  CWeapon busy(nullptr, &shell, 1);
  busy.SetState(3);
  busy.m_fLastShotTime = 1200.0f;
  busy.m_Link.afPressure[1] = 4.0f;
  busy.m_Link.target.kind = Complexid::KIND_MAPPOS;
  busy.m_Link.target.mpPos.fp = Vec3{3.0f, 4.0f, 0.0f};
  busy.m_Bullets.adwShotCounters[0] = 2;
  CWorldStream second(1);
  busy.Serialize(second);
  seeds.push_back(second.GetBuffer());
  return seeds;
}
