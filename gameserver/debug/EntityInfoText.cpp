// The long description of one entity in the client frame information panel:
// where it stands, then what each of its controllers tells of it (harvest,
// experience, triggers, build and produce lists, the resource it holds, its
// attack, its weapons' damage and its armour). A section is left out when
// the entity has no data of that controller.
#include <cmath>

#include "gamedata/entities/EntityType.h"
#include "gamedata/tables/GameData.h"
#include "gameserver/server/GameServer.h"
#include "gameserver/rules/EntityTriggers.h"
#include "gameserver/server/GameServerDebug.h"
#include "world/attributes/combat/AttackController.h"
#include "world/attributes/combat/AttackPart.h"
#include "world/attributes/control/Controllers.h"
#include "world/attributes/combat/Weapon.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"

namespace {

// Never returns null: a missing type and a type without a name text both become the empty string,
// because the result goes straight to a %s in the format calls below.
const char* EntityInfoTypeName(const SEntityType* type) {
  const char* name = type != nullptr ? type->szName.GetText() : nullptr;
  return name != nullptr ? name : "";
}

// Looks the kind up in the game data's damage table. A kind with no entry, or an entry without a
// name, gives an empty string, so the row is still printed with its numbers.
const char* EntityInfoDamageName(LONG kind) {
  const SDamageResistanceType* type = g_GameData.m_DamageResistances.GetAt(static_cast<int>(kind));
  const char* name = type != nullptr ? type->strName.GetText() : nullptr;
  return name != nullptr ? name : "";
}

// Without a server the time counts as 0, so a trigger then shows its whole span from time zero.
DWORD EntityInfoGameTime() { return g_pGameServer != nullptr ? static_cast<DWORD>(g_pGameServer->m_iGameTime) : 0; }

// "R" when the owner's type table has no such type; the build or produce
// check of the entity decides "C".
const char* EntityInfoOwnerMark(const SEntity* e, LONG typeIndex) {
  // This mark is independent of the "C" mark. A type missing from the owner's table gets both,
  // because the callers set "C" for a null type too: entry 3 with index 57 then reads "3, 57,  RC"
  // in the build list.
  return GetPlayerEntityType(static_cast<int>(typeIndex), e->Owner) == nullptr ? "R" : "";
}

// The seconds until the trigger fires next: (time left) / 1000 + 1; 999
// for a trigger without a timer.
int EntityInfoTriggerSeconds(const _EntityTriggerElement& trigger) {
  // Interval 0 is answered here, since the sum below would only give back the start time.
  if (trigger.m_iInterval == 0) return 999;
  const bool limited = (trigger.m_dwFlags & kEntityTriggerLimited) != 0;
  // Number of intervals from the start to the next firing. Without the limited flag it is one more
  // than the firings so far; with the flag the count is taken as it stands.
  const DWORD times = static_cast<DWORD>(trigger.m_iFireCount) + (limited ? 0u : 1u);
  const DWORD next = trigger.m_dwStartTime + static_cast<DWORD>(trigger.m_iInterval) * times;
  const DWORD now = EntityInfoGameTime();
  // Both times are unsigned, so an overdue trigger must be caught before subtracting or the
  // difference would wrap to a huge value. Unlimited example: start 1000, interval 5000, fired
  // twice gives next = 1000 + 5000 * 3 = 16000; at time 14500, 1500 is left and the result is 1 +
  // 1 = 2. Overdue triggers show 1.
  const DWORD left = next > now ? next - now : 0;
  return static_cast<int>(left / 1000 + 1);
}

// An entity that has the part but no triggers still gets the heading, with count 0. The heading
// counts the empty entries that the loop skips, so it can exceed the number of rows.
void AppendEntityInfoTriggers(std::string& text, const SEntity* e) {
  const EntityTriggerPart* part =
      g_pCAOnTrigger != nullptr ? static_cast<const EntityTriggerPart*>(g_pCAOnTrigger->GetPart(e)) : nullptr;
  if (part == nullptr) return;
  AppendDebugText(text, "\nTriggers on entity %d", part->GetCount());
  for (int i = 0; i < part->GetCount(); ++i) {
    const _EntityTriggerElement* trigger = part->GetAt(i);
    if (trigger == nullptr) continue;
    AppendDebugText(text, "\n(%d)%s", EntityInfoTriggerSeconds(*trigger), EntityInfoTypeName(trigger->m_pDefinition));
  }
}

// Reads the entity's type without testing it; AppendEntityInfoText has already returned for an
// entity without one.
void AppendEntityInfoBuildList(std::string& text, SEntity* e) {
  if (g_pCABuild == nullptr || g_pCABuild->GetPart(e) == nullptr || e->pType->BuildShell == nullptr) return;
  text += "\nBuild List : \n";
  const auto& list = e->pType->BuildShell->buildableTypes;
  for (size_t i = 0; i < list.size(); ++i) {
    const LONG index = list[i].eti.index;
    // The list holds type indices, so each is resolved in the owner's own table. The name and the
    // build check thus concern that player's copy of the type.
    const SEntityType* type = GetPlayerEntityType(static_cast<int>(index), e->Owner);
    // The null test comes first so that CanBuildType is asked only about a type that exists.
    const char* check = type == nullptr || !g_pCABuild->CanBuildType(e, type) ? "C" : "";
    AppendDebugText(text, "%d, %d, %s %s%s\n", static_cast<int>(i), static_cast<int>(index),
                      EntityInfoTypeName(type), EntityInfoOwnerMark(e, index), check);
  }
  text += "\n";
}

// Works like the build list, but each row starts with the stock count instead of the list position
// and type index. A type the owner lacks shows stock 0, an empty name and both marks.
void AppendEntityInfoProduceList(std::string& text, SEntity* e) {
  if (g_pCAProduce == nullptr || !g_pCAProduce->HasProduceData(e)) return;
  text += "\nProduce List : \n";
  const int count = g_pCAProduce->GetProducibleCount(e);
  for (int i = 0; i < count; ++i) {
    const LONG index = g_pCAProduce->GetProducible(e, i).index;
    const SEntityType* type = GetPlayerEntityType(static_cast<int>(index), e->Owner);
    const char* check = type == nullptr || !g_pCAProduce->CanProduceType(e, type) ? "C" : "";
    const LONG stock = type != nullptr ? g_pCAProduce->GetStockCount(e, type) : 0;
    AppendDebugText(text, "%d, %s %s%s\n", static_cast<int>(stock), EntityInfoTypeName(type),
                      EntityInfoOwnerMark(e, index), check);
  }
}

// Adds to the text in two independent steps: the damage of a weapon, then the target. Without a
// target it stops after the first, so the settings and the distance appear only while something is
// targeted.
void AppendEntityInfoAttack(std::string& text, const SEntity* e) {
  const CWeapon* weapon = CAAttack::GetCurrentWeapon(e);
  // The primary weapon stands in while no weapon is current, so an idle attacker still shows its
  // damage.
  if (weapon == nullptr) weapon = CAAttack::GetPrimaryWeapon(e);
  float average = 0.0f, perSecond = 0.0f, factor = 1.0f;
  // The first three results are not wanted here and are passed as null. A missing weapon and one
  // that gives no damage values end in the same fallback text.
  if (weapon != nullptr && weapon->GetDamageValues(nullptr, nullptr, nullptr, &average, &perSecond, &factor))
    AppendDebugText(text, "\nADmg %.1f PerSec %.1f (%.1f)\n", double(average), double(perSecond), double(factor));
  else
    text += "NonStandardWeapon";
  const SEntity* target = CAAttack::GetTargetEntity(e);
  if (target == nullptr) return;
  const int fire = CAAttack::GetFireSetting(e);
  const int automatic = CAAttack::IsAutomaticAttack(e) ? 1 : 0;
  // Type kind 1 shows whether the attack was ordered; other kinds show weapon range and attack
  // counter instead. The weapon can still be null at this point, hence the range of 0.
  if (e->pType->cType == 1)
    AppendDebugText(text, "Tm,%d Ag,%d L,%s", fire, automatic, CAAttack::IsOrderedAttack(e) ? "true" : "false");
  else
    AppendDebugText(text, "Tm,%d Ag,%d  Range, %.1f  attk, %d", fire, automatic,
                      double(weapon != nullptr ? weapon->GetRange() : 0.0f),
                      static_cast<int>(CAAttack::GetAttackCounter(e)));
  // The distance is measured on the ground plane and leaves height out: offsets of 3 and 4 print
  // 5.0.
  const float dx = target->fpPos.x - e->fpPos.x;
  const float dy = target->fpPos.y - e->fpPos.y;
  AppendDebugText(text, "\nTgt, %d  %s  %.1f", int(target->Id.wId), EntityInfoTypeName(target->pType),
                    double(std::sqrt(dx * dx + dy * dy)));
}

// Lists every weapon that yields damage values, not just the current one. The heading appears even
// if all of them are skipped.
void AppendEntityInfoDamage(std::string& text, const SEntity* e) {
  text += "\n\nDamage";
  const CAttackPart* part = CAAttack::GetAttackPart(e);
  const BYTE count = CAAttack::GetWeaponCount(e);
  for (BYTE i = 0; i < count; ++i) {
    const CWeapon* weapon = CAAttack::GetWeapon(e, i);
    LONG kind = 0;
    float minimum = 0.0f, maximum = 0.0f;
    if (weapon == nullptr || !weapon->GetDamageValues(&kind, &minimum, &maximum, nullptr, nullptr, nullptr)) continue;
    // The spell share is the flat addition the attack part holds for this weapon's damage kind. It
    // is printed beside the base and not added to it.
    const float spell = part != nullptr ? part->m_DamageModify.Get(static_cast<DWORD>(kind)).fAdd : 0.0f;
    // Equal bounds print as one number: 6 and 6 give "Base,6.0", while 6 and 9 give
    // "Base,6.0-9.0". The tolerance keeps float noise from showing as a range.
    if (std::fabs(maximum - minimum) < 0.001f)
      AppendDebugText(text, "\n%s  Base,%.1f Spell,%.1f", EntityInfoDamageName(kind), double(minimum), double(spell));
    else
      AppendDebugText(text, "\n%s  Base,%.1f-%.1f Spell,%.1f", EntityInfoDamageName(kind), double(minimum),
                        double(maximum), double(spell));
  }
}

// The armour: the flat reductions of the first two damage kinds as the base
// and spell armour, the first value of the damage points as the elemental
// value, then every kind whose factor is not plain: the type's factor and
// the factor with the effects on the entity, in percent.
void AppendEntityInfoArmour(std::string& text, const SEntity* e) {
  const SOnDamageRecord* record = AOnDamage::GetRecord(e);
  if (record == nullptr || record->GetPointCount() == 0) return;
  Vec3 base, spell;
  AOnDamage::GetDamagePoint(&base, record, 0);
  AOnDamage::GetDamagePoint(&spell, record, 1);
  text += "\n\nArmour";
  AppendDebugText(text, "\nBase  %.0f", double(base.y));
  AppendDebugText(text, "\nSpell %.0f", double(spell.y));
  text += "\nElemental";
  for (int i = 0; i < record->GetPointCount(); ++i) {
    Vec3 own, current;
    AOnDamage::GetPoint(&own, record, i);
    AOnDamage::GetDamagePoint(&current, record, i);
    // The factor that counts as plain is 1 for the first four kinds; later kinds lose 0.05 per
    // unit of the current x value. With x = 2 plain is 0.9, so a current factor of 0.9 is left out
    // and one of 0.75 is listed as 75.
    const float plain = i < 4 ? 1.0f : 1.0f - 0.05f * current.x;
    // Only the current factor decides. A kind whose own factor differs is still left out when the
    // effects bring it to the plain value.
    if (std::fabs(current.z - plain) < 0.001f) continue;
    AppendDebugText(text, "\n %-11s %.0f %.0f", EntityInfoDamageName(i), double(own.z * 100.0f),
                      double(current.z * 100.0f));
  }
}

}  // namespace

// Appends to the text and keeps what it already holds; a null entity adds nothing. The order of
// the calls is the order of the sections on the panel.
void AppendEntityInfoText(std::string& text, SEntity* e) {
  if (e == nullptr) return;
  text += "\n";
  AppendDebugText(text, "Id %d  UId %d\n%d, %d %d fp,%.1f %.1f reg,%d %d\n", int(e->Id.wId), int(e->Id.uqId),
                    int(e->mpPos.eidMap.uqId), int(e->mpPos.sp.x), int(e->mpPos.sp.y), double(e->mpPos.fp.x),
                    double(e->mpPos.fp.y), int(e->spPos.x), int(e->spPos.y));
  AppendDebugText(text, "%.1f %.1f %.1f %.1f %.1f %.1f \n", double(e->fpPos.x), double(e->fpPos.y),
                    double(e->fpPos.z), double(e->fpCenterPos.x), double(e->fpCenterPos.y), double(e->fpCenterPos.z));
  // The identity and position lines need no type, so they are written first. The sections below
  // read the type, so they must stay behind this test.
  if (e->pType == nullptr) return;
  if (g_pCAHarvest != nullptr && g_pCAHarvest->GetHarvestPart(e) != nullptr)
    AppendDebugText(text, "Harvesting %d\n", static_cast<int>(g_pCAHarvest->GetCurrentResource(e)));
  // Taken once and used twice: the experience line stands before the lists, the attack and damage
  // sections after them.
  const bool attacker = CAAttack::GetAttackPart(e) != nullptr;
  if (attacker)
    AppendDebugText(text, "(%d,%d) xp, %.0f level, %d Kill, %d", static_cast<int>(CAAttack::GetExperience(e)),
                      static_cast<int>(CAAttack::GetThresholdAtLevel(e)), double(CAAttack::GetLevel(e)),
                      static_cast<int>(CAAttack::GetKillCount(e)), static_cast<int>(CAAttack::GetWeaponCount(e)));
  AppendEntityInfoTriggers(text, e);
  AppendEntityInfoBuildList(text, e);
  AppendEntityInfoProduceList(text, e);
  if (g_pCAOnGather != nullptr && g_pCAOnGather->GetResourcePart(e) != nullptr)
    AppendDebugText(text, "\nRes: %.0f Wk %d/%d Eff %.2f\n", double(g_pCAOnGather->GetAmount(e)),
                      static_cast<int>(g_pCAOnGather->GetWorkload(e)), static_cast<int>(g_pCAOnGather->GetWorkerPlaces(e)),
                      double(g_pCAOnGather->GetEfficiency(e)));
  if (attacker) {
    AppendEntityInfoAttack(text, e);
    AppendEntityInfoDamage(text, e);
  }
  AppendEntityInfoArmour(text, e);
}
