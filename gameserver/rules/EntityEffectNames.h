// The built-in entity trigger definitions: 19 fixed records, each with its
// name, id, position and trigger bit, and four shortcuts the game server
// uses. Built at every game start; the item types' trigger bits follow
// these in the definition table.
#pragma once

#include <memory>

#include "gamedata/entities/EconomyShells.h"
#include "gameserver/rules/EntityTriggers.h"

struct SEntityEffectDefinition {
  // The definition record: name, and the kind in SettleType (3 for
  // "Common", 1 for the others).
  EntityItemType Record;
  DWORD dwId = 0;
  DWORD dwPosition = 0;
  TriggerBitCursor Bit;
};

class EntityEffectNames {
 public:
  static constexpr int kCount = 19;

  // The 19 definitions in table order, bits handed out from byte 0, mask
  // 0x01; the trigger definition table starts its game with them, so the
  // item types' bits continue after the last.
  static void Build();
  // The array goes, the shortcuts are cleared and the definition table
  // starts again without fixed definitions.
  static void Release();

  static int GetCount() { return s_pDefinitions ? s_iCount : 0; }
  // The definition with the id (= its position); null outside the table
  // or before Build.
  static const SEntityEffectDefinition* GetById(DWORD id);
  static const TriggerBitCursor& GetNextBit() { return s_NextBit; }

  static const SEntityEffectDefinition* s_pMineTrapHold;
  static const SEntityEffectDefinition* s_pStoneSkin;
  static const SEntityEffectDefinition* s_pBless;
  static const SEntityEffectDefinition* s_pBloodLust;

 private:
  static std::unique_ptr<SEntityEffectDefinition[]> s_pDefinitions;
  static int s_iCount;
  static TriggerBitCursor s_NextBit;
};
