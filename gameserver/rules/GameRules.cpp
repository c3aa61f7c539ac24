#include "gameserver/rules/GameRules.h"

#include "core/ResultCodes.h"
#include "core/XxxException.h"
#include "core/XxxMemStream.h"

void CSuperWeaponControl::Serialize(CXxxMemStream& stream) {
  DWORD count = 0;
  if (stream.IsSaving()) {
    XxxWriteDword(stream, count);
    return;
  }
  count = XxxReadDword(stream);
  // No super weapon can be in a saved game before the list can hold one.
  if (count != 0) throw CXxxException(XXX_E_BADFORMAT);
}
