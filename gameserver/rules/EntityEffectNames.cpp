/*
 * Turns a fixed list of names into entity trigger definitions, found by id or through four static
 * pointers. Build fills one owned array, hands out trigger bits in list order, then starts the
 * definition table's game with that count. After Release, lookups give null until the next Build.
 */
#include "gameserver/rules/EntityEffectNames.h"

#include <cstring>

namespace {

// An entry's index becomes its id, its position and its place in the bit sequence, so inserting a
// name shifts all later ones.
const char* const kEffectNames[EntityEffectNames::kCount] = {
    "Common",     "PlayerIdChanged", "ManaWortexRay1", "Bless",         "Haste",          "StoneSkin",
    "MineTrap1",  "MineTrap1Hold",   "Heal1",          "Burn1",         "OgreBumm",       "Resurrected",
    "Eradicate",  "BloodLust",       "ManaRegenerate", "Prayer",        "Invisibility2",  "InvisibleCloak",
    "ProtectionShield"};

constexpr BYTE kCommonKind = 3;
constexpr BYTE kEffectKind = 1;

}  // namespace

std::unique_ptr<SEntityEffectDefinition[]> EntityEffectNames::s_pDefinitions;
int EntityEffectNames::s_iCount = 0;
TriggerBitCursor EntityEffectNames::s_NextBit;
const SEntityEffectDefinition* EntityEffectNames::s_pMineTrapHold = nullptr;
const SEntityEffectDefinition* EntityEffectNames::s_pStoneSkin = nullptr;
const SEntityEffectDefinition* EntityEffectNames::s_pBless = nullptr;
const SEntityEffectDefinition* EntityEffectNames::s_pBloodLust = nullptr;

void EntityEffectNames::Build() {
  s_iCount = kCount;
  s_NextBit = TriggerBitCursor{0, 1};
  s_pDefinitions = std::make_unique<SEntityEffectDefinition[]>(kCount);
  for (int i = 0; i < kCount; ++i) {
    SEntityEffectDefinition& definition = s_pDefinitions[i];
    definition.Record.strName = kEffectNames[i];
    definition.dwId = static_cast<DWORD>(i);
    // Copied before the cursor advances, so entry 0 gets byte 0, mask 1.
    definition.Bit = s_NextBit;
    definition.Record.SettleType = i == 0 ? kCommonKind : kEffectKind;
    s_NextBit.Advance();
    const char* name = kEffectNames[i];
    // The shortcuts point into the array and last only until the next Build or Release; a name
    // changed in the list must change here too.
    if (std::strcmp(name, "MineTrap1Hold") == 0) s_pMineTrapHold = &definition;
    if (std::strcmp(name, "StoneSkin") == 0) s_pStoneSkin = &definition;
    if (std::strcmp(name, "Bless") == 0) s_pBless = &definition;
    if (std::strcmp(name, "BloodLust") == 0) s_pBloodLust = &definition;
  }
  for (int i = 0; i < kCount; ++i) s_pDefinitions[i].dwPosition = static_cast<DWORD>(i);
  GetTriggerDefinitionTable().BeginGame(kCount);
}

void EntityEffectNames::Release() {
  s_pDefinitions.reset();
  s_iCount = 0;
  s_pMineTrapHold = s_pStoneSkin = s_pBless = s_pBloodLust = nullptr;
  // The definition table forgets them: bits start again at byte 0.
  GetTriggerDefinitionTable().BeginGame(0);
}

const SEntityEffectDefinition* EntityEffectNames::GetById(DWORD id) {
  // After Build, id 18 finds "ProtectionShield" and 19 gives null.
  if (!s_pDefinitions || id >= static_cast<DWORD>(s_iCount)) return nullptr;
  return &s_pDefinitions[id];
}
