/*
 * Saves and loads a weapon shell as elements with numeric ids, grouped in nested blocks for
 * targeting, client and shot data, and measures the size of its visual on request. WriteKeyed and
 * ReadKeyed mirror each other: an id written in a block must have its case in the matching reader.
 * Ids count only within their block, so 1000 is the targeting block at the top and its flags
 * inside it. The measured size is kept in the shell but not saved.
 */
#include "gamedata/entities/WeaponShell.h"

#include <cmath>

void SBulletItem::WriteKeyed(SShellArchive& ar) const {
  etiBulletType.WriteKeyed(ar, 1000, "etiBulletType");
  pTgActionChain.WriteKeyed(ar, 3000, "pTgActionChain");
}

// The answer tells ReadElements whether the id was handled; a case returns true only after reading
// its value.
void SBulletItem::ReadKeyed(SShellArchive& ar) {
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000: etiBulletType.ReadKeyed(ar); return true;
      case 3000: pTgActionChain.ReadKeyed(ar); return true;
      default: return false;
    }
  });
}

// The small addend lifts exact halves, which nearbyint in its default mode rounds to the even
// neighbour: 0.0625 gives 62.5, then about 62.5005, then 63, so 0.063 rather than 0.062. For
// negative values it moves halves towards zero.
float RoundToThousandths(float value) {
  return static_cast<float>(std::nearbyint(value * 1000.0f + 0.00048875855f)) * 0.001f;
}

void WeaponShell::MeasureVisual(const float* pVector, PFN_ObjectExtents pfnExtents) {
  if (bMeasured) return;
  // Set before anything can fail, so a missing object or missing extents is not tried again, and a
  // later call with another vector changes nothing. bSizeKnown tells whether the sizes are real.
  bMeasured = 1;
  CW3ObjectInstance* object = Client.VisualShell.GetFirst();
  if (object == nullptr || pfnExtents == nullptr) return;
  const float* extents = pfnExtents(object, pVector);
  if (extents == nullptr) return;
  bSizeKnown = 1;
  // The extents are halves, so the first and third are doubled for width and depth, while the
  // middle one becomes the height as it is. Extents 1.5, 2, 0.5 give sizes 3, 1, 2.
  afVisualSize[0] = RoundToThousandths(2.0f * extents[0]);
  afVisualSize[1] = RoundToThousandths(2.0f * extents[2]);
  afVisualSize[2] = RoundToThousandths(extents[1]);
}

// Localised texts, run-time members, cSpare and the measured size are not written, so a loaded
// shell does not get them from here.
void WeaponShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  a.BeginBlock(1000, "Targeting");
  WriteUInt8If(a, 1000, "cFlags", Targeting.cFlags);
  WriteFloatIf(a, 2000, "fpModifyX", Targeting.fpModifyX);
  WriteFloatIf(a, 3000, "fpModifyY", Targeting.fpModifyY);
  WriteFloatIf(a, 4000, "fpModifyZ", Targeting.fpModifyZ);
  a.EndBlock();

  a.BeginBlock(2000, "Client");
  WriteUInt16If(a, 1001, "wLaunchSound", Client.wLaunchSound);
  WriteUInt16If(a, 2001, "wHitSound", Client.wHitSound);
  // The -1 passed here and the 15 passed for fShotAngle equal the members' initial values in the
  // struct; keep them alike. ReadKeyed leaves a member alone when its element is absent.
  WriteFloatIf(a, 50, "fShownWeaponRangeInner", Client.fShownWeaponRangeInner, -1.0f);
  WriteFloatIf(a, 60, "fShownWeaponRangeOuter", Client.fShownWeaponRangeOuter, -1.0f);
  WriteUInt32If(a, 70, "dwCastTogetherWith", Client.dwCastTogetherWith);
  WriteStringIf(a, 80, "strTargetingHint", Client.strTargetingHint);
  Client.VisualShell.WriteBlock(ar, 3000, "VisualShell");
  Client.EntityCommandButton.WriteBlock(ar, 4000, "EntityCommandButton");
  a.EndBlock();

  a.BeginBlock(3000, "Shot");
  Shot.pTgAC_Condition.WriteKeyed(ar, 1300, "pTgAC_Condition");
  Shot.pTgAC_SelfAction.WriteKeyed(ar, 1350, "pTgAC_SelfAction");
  Shot.pTgAC_TargetAction.WriteKeyed(ar, 1400, "pTgAC_TargetAction");
  // The count goes ahead of the items because ReadShot sizes its list from it. It is a single
  // byte, so the list may hold at most 255 bullets; 256 would be written as 0.
  a.WriteUInt8(2000, "cNumBullet", static_cast<BYTE>(Shot.bullets.size()));
  for (const SBulletItem& bullet : Shot.bullets) {
    a.BeginBlock(3000, "Bullet_Item");
    bullet.WriteKeyed(ar);
    a.EndBlock();
  }
  a.EndBlock();

  WriteUInt32If(a, 40, "dwFlags", dwFlags);
  // Written without a condition: overrides refer to their base weapon by this id.
  a.WriteUInt32(45, "dwUniqueId", dwUniqueId);
  WriteFloatIf(a, 5000, "fRange", fRange);
  WriteFloatIf(a, 5100, "fMinRange", fMinRange);
  WriteUInt8If(a, 6000, "cThreatType", cThreatType);
  WriteUInt8If(a, 7000, "cBreakMedia", cBreakMedia);
  WriteUInt8If(a, 8000, "cAccuracy", cAccuracy);
  WriteFloatIf(a, 9000, "fReloadTime", fReloadTime);
  WriteFloatIf(a, 10000, "fAttackTime", fAttackTime);
  WriteFloatIf(a, 11000, "fLaunchTime", fLaunchTime);
  WriteUInt16If(a, 12000, "wTypeUniqueId", wTypeUniqueId);
  a.WriteString(13000, "szName", szName);
  WriteFloatIf(a, 150, "fMana", fMana);
  WriteUInt8If(a, 160, "cAutoTargetType", cAutoTargetType);
  WriteFloatIf(a, 170, "fNumBullet", fNumBullet);
  WriteFloatIf(a, 180, "fNumMaxBullet", fNumMaxBullet);
  WriteFloatIf(a, 190, "fShotAngle", fShotAngle, 15.0f);
  a.WriteData(196, "acNumHeadroomNeeded", acNumHeadroomNeeded, 3);
  WriteStringIf(a, 200, "strTooltip", strTooltip);
  // ReadKeyed passes the same 10 for this block, and the two must agree.
  resources.WriteBlock(ar, 210, "fResourceCost", 10);
}

namespace {

// The ids run X, Y, Z although the struct declares Z before Y, so go by the id and not by the
// member order.
void ReadTargeting(SShellArchive& ar, WeaponShell::STargeting& t) {
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000: t.cFlags = ar.Ar().ReadUInt8(); return true;
      case 2000: t.fpModifyX = ar.Ar().ReadFloat(); return true;
      case 3000: t.fpModifyY = ar.Ar().ReadFloat(); return true;
      case 4000: t.fpModifyZ = ar.Ar().ReadFloat(); return true;
      default: return false;
    }
  });
}

void ReadClient(SShellArchive& ar, WeaponShell::SClient& c) {
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1001: c.wLaunchSound = ar.Ar().ReadUInt16(); return true;
      case 2001: c.wHitSound = ar.Ar().ReadUInt16(); return true;
      case 50: c.fShownWeaponRangeInner = ar.Ar().ReadFloat(); return true;
      case 60: c.fShownWeaponRangeOuter = ar.Ar().ReadFloat(); return true;
      case 70: c.dwCastTogetherWith = ar.Ar().ReadUInt32(); return true;
      case 80: ar.Ar().ReadString(c.strTargetingHint); return true;
      case 3000: c.VisualShell.ReadKeyed(ar); return true;
      case 4000: c.EntityCommandButton.ReadKeyed(ar); return true;
      default: return false;
    }
  });
}

void ReadShot(SShellArchive& ar, WeaponShell::SShot& s) {
  // Lives outside the lambda, which runs once per element, so that each bullet item continues
  // where the last one stopped.
  size_t next = 0;
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1300: s.pTgAC_Condition.ReadKeyed(ar); return true;
      case 1350: s.pTgAC_SelfAction.ReadKeyed(ar); return true;
      case 1400: s.pTgAC_TargetAction.ReadKeyed(ar); return true;
      case 2000: {
        const BYTE n = ar.Ar().ReadUInt8();
        // A count of 0 leaves the list as it was; only a count above 0 resizes it. Either way the
        // next item starts again at the first place.
        if (n != 0) ResizeForCount(ar, s.bullets, n);
        next = 0;
        return true;
      }
      case 3000: ReadNextItem(ar, s.bullets, next, [&](SBulletItem& b) { b.ReadKeyed(ar); }); return true;
      default: return false;
    }
  });
}

}  // namespace

// Elements are picked by id, so their order in the archive does not matter at this level; within
// the shot block the bullet count has to precede its items. Members without an element keep their
// present values, so loading into a used shell mixes old and new.
void WeaponShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000: ReadTargeting(ar, Targeting); return true;
      case 2000: ReadClient(ar, Client); return true;
      case 3000: ReadShot(ar, Shot); return true;
      case 40: dwFlags = a.ReadUInt32(); return true;
      case 45: dwUniqueId = a.ReadUInt32(); return true;
      case 5000: fRange = a.ReadFloat(); return true;
      case 5100: fMinRange = a.ReadFloat(); return true;
      case 6000: cThreatType = a.ReadUInt8(); return true;
      case 7000: cBreakMedia = a.ReadUInt8(); return true;
      case 8000: cAccuracy = a.ReadUInt8(); return true;
      case 9000: fReloadTime = a.ReadFloat(); return true;
      case 10000: fAttackTime = a.ReadFloat(); return true;
      case 11000: fLaunchTime = a.ReadFloat(); return true;
      case 12000: wTypeUniqueId = a.ReadUInt16(); return true;
      case 13000: a.ReadString(szName); return true;
      case 150: fMana = a.ReadFloat(); return true;
      case 160: cAutoTargetType = a.ReadUInt8(); return true;
      case 170: fNumBullet = a.ReadFloat(); return true;
      case 180: fNumMaxBullet = a.ReadFloat(); return true;
      case 190: fShotAngle = a.ReadFloat(); return true;
      case 196: {
        // Exactly three counts; a shorter value leaves the rest at 0.
        BYTE counts[3] = {0, 0, 0};
        a.ReadData(counts, 3);
        for (int i = 0; i < 3; ++i) acNumHeadroomNeeded[i] = counts[i];
        return true;
      }
      case 200: a.ReadString(strTooltip); return true;
      case 210: resources.ReadKeyed(ar, 10); return true;
      default: return false;
    }
  });
}
