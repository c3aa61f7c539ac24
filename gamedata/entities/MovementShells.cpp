/*
 * Stores six groups of entity-type settings as elements tagged with ids and reads them back. The
 * writers leave out many values that equal their default, and the readers assign just the members
 * whose ids turn up, so a shell must hold its defaults before it is read. Ids count within their
 * own block, which lets a nested block reuse the numbers of the level around it. An id, its value
 * type and its nesting must therefore agree between a writer and its reader. World motion shares
 * one table of float members between both directions, while the other groups spell out each side
 * by hand.
 */
#include "gamedata/entities/MovementShells.h"

namespace {

// Writes the three values without comparing them to a default, so even an influence of all zeros
// yields a complete block.
void WriteRotate(IPropertyArchive& a, DWORD dwId, const char* pszKey, const SRotateInfluence& r) {
  a.BeginBlock(dwId, pszKey);
  a.WriteFloat(1000, "fLimit", r.fLimit);
  a.WriteFloat(2000, "fDirectInfluence", r.fDirectInfluence);
  a.WriteFloat(3000, "fBackInfluence", r.fBackInfluence);
  a.EndBlock();
}

// Runs after the caller's switch has matched the block's own id, so 1000 to 3000 here are numbers
// inside that block. Returning false leaves an unknown element to ReadElements.
void ReadRotate(SShellArchive& ar, SRotateInfluence& r) {
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000: r.fLimit = ar.Ar().ReadFloat(); return true;
      case 2000: r.fDirectInfluence = ar.Ar().ReadFloat(); return true;
      case 3000: r.fBackInfluence = ar.Ar().ReadFloat(); return true;
      default: return false;
    }
  });
}

}  // namespace

// Movement.

void MoveShell::WriteKeyed(SShellArchive& ar) const {
  // The ids are not written in rising order (2200 comes before 1100). ReadKeyed picks the member
  // by id, so the order has no effect on reading back.
  IPropertyArchive& a = ar.Ar();
  WriteFloatIf(a, 1000, "fMoveTime", fMoveTime);
  WriteFloatIf(a, 2000, "fTurnTime", fTurnTime);
  // The 180 must equal the member's initialiser in the header. A value of 180 is left out and
  // comes back from the initialiser, while 90 is written. If just one of the two numbers changed,
  // an omitted value would come back as the other.
  WriteFloatIf(a, 2200, "fMaxAngleDiff", fMaxAngleDiff, 180.0f);
  // The default is 1, so an acceleration of 0 has to be written; otherwise the reader would leave
  // the 1 in place.
  WriteFloatIf(a, 1100, "fAcceleration", fAcceleration, 1.0f);
  WriteFloatIf(a, 1200, "fBreakAcceleration", fBreakAcceleration);
  WriteFloatIf(a, 2100, "fTurnRate", fTurnRate);
  WriteUInt8If(a, 3000, "cMoveType", cMoveType);
  WriteUInt8If(a, 4000, "cFlags", cFlags);
  WriteUInt8If(a, 4500, "cStraightPathMode", cStraightPathMode);
  WriteUInt8If(a, 4600, "cFormationPriority", cFormationPriority);
  // The sound sits one level down, as element 1001 of block 5000. The reader passes the same 1001
  // to ReadSoundBlock.
  WriteSoundBlock(ar, 5000, "Client", 1001, "wCommandSound", wCommandSound);
  VisualShell.WriteBlock(ar, 6000, "VisualShell");
  FlyUp.WriteBlock(ar, 6100, "FlyUp");
  FlyDown.WriteBlock(ar, 6200, "FlyDown");
  WriteFloatIf(a, 7000, "fPathUnitPerFrame", fPathUnitPerFrame);
  // Numbering starts afresh in this block: 1000 is Phys.Flags here but fMoveTime one level up.
  a.BeginBlock(8000, "Phys");
  // Written even when 0, unlike cFlags above, so the Phys block always has at least this element.
  a.WriteUInt8(1000, "Flags", Phys.Flags);
  WriteFloatIf(a, 2000, "fAcc", Phys.fAcc);
  WriteFloatIf(a, 3000, "fRiseAcc", Phys.fRiseAcc);
  WriteFloatIf(a, 4000, "fTurnDegreeSupress", Phys.fTurnDegreeSupress);
  WriteRotate(a, 6000, "prFrontRotate", Phys.prFrontRotate);
  WriteRotate(a, 7000, "prSideRotate", Phys.prSideRotate);
  a.EndBlock();
  WriteFloatIf(a, 9000, "fFormationRandom", fFormationRandom);
}

void MoveShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  // The lambda returns true once it has consumed an element's value and false for an id it does
  // not know. Members whose elements are absent keep what they held before the call.
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000: fMoveTime = a.ReadFloat(); return true;
      case 2000: fTurnTime = a.ReadFloat(); return true;
      case 2200: fMaxAngleDiff = a.ReadFloat(); return true;
      case 1100: fAcceleration = a.ReadFloat(); return true;
      case 1200: fBreakAcceleration = a.ReadFloat(); return true;
      case 2100: fTurnRate = a.ReadFloat(); return true;
      case 3000: cMoveType = a.ReadUInt8(); return true;
      case 4000: cFlags = a.ReadUInt8(); return true;
      case 4500: cStraightPathMode = a.ReadUInt8(); return true;
      case 4600: cFormationPriority = a.ReadUInt8(); return true;
      case 5000: ReadSoundBlock(ar, 1001, wCommandSound); return true;
      // WriteBlock put the id and the block around the visual set. The switch has already matched
      // that id, so just the content is left for ReadKeyed.
      case 6000: VisualShell.ReadKeyed(ar); return true;
      case 6100: FlyUp.ReadKeyed(ar); return true;
      case 6200: FlyDown.ReadKeyed(ar); return true;
      case 7000: fPathUnitPerFrame = a.ReadFloat(); return true;
      case 9000: fFormationRandom = a.ReadFloat(); return true;
      case 8000:
        // A second ReadElements walks the content of the Phys block with its own switch, so its
        // 1000 to 7000 never reach the outer cases. The outer case then reports the whole block as
        // handled.
        ReadElements(ar, [&](DWORD v) {
          switch (v) {
            case 1000: Phys.Flags = a.ReadUInt8(); return true;
            case 2000: Phys.fAcc = a.ReadFloat(); return true;
            case 3000: Phys.fRiseAcc = a.ReadFloat(); return true;
            case 4000: Phys.fTurnDegreeSupress = a.ReadFloat(); return true;
            case 6000: ReadRotate(ar, Phys.prFrontRotate); return true;
            case 7000: ReadRotate(ar, Phys.prSideRotate); return true;
            default: return false;
          }
        });
        return true;
      default: return false;
    }
  });
}

// World motion.

namespace {

// The member pointer lets one row serve both directions: the writer reads through it and the
// reader assigns through it.
struct SWorldMoveRow {
  DWORD dwId;
  const char* pszKey;
  float WorldMoveShell::*pMember;
};

// Row order matters to the writer, which takes rows 0 and 1 for the two times and loops from row 2
// on. A row inserted at the front would store fMoveTime under the wrong id. The reader searches by
// id and does not depend on the order.
constexpr SWorldMoveRow kWorldMoveRows[] = {
    {1000, "fMoveTime", &WorldMoveShell::fMoveTime},       {2000, "fTurnTime", &WorldMoveShell::fTurnTime},
    {4010, "fParabolicX", &WorldMoveShell::fParabolicX},   {4020, "fParabolicY", &WorldMoveShell::fParabolicY},
    {4030, "fSinAbsX", &WorldMoveShell::fSinAbsX},         {4040, "fSinAbsY", &WorldMoveShell::fSinAbsY},
    {4050, "fSinRepeatX", &WorldMoveShell::fSinRepeatX},   {4060, "fSinRepeatY", &WorldMoveShell::fSinRepeatY},
    {4100, "fSpinX", &WorldMoveShell::fSpinX},             {4110, "fSpinY", &WorldMoveShell::fSpinY},
};

}  // namespace

void WorldMoveShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  // The two times are written outside the loop so that cFlags, which is a byte and has no row, can
  // follow them. The ids then come out rising: 1000, 2000, 4000, 4010 and so on.
  WriteFloatIf(a, kWorldMoveRows[0].dwId, kWorldMoveRows[0].pszKey, fMoveTime);
  WriteFloatIf(a, kWorldMoveRows[1].dwId, kWorldMoveRows[1].pszKey, fTurnTime);
  WriteUInt8If(a, 4000, "cFlags", cFlags);
  // With ten rows, i runs from 2 to 9 and covers ids 4010 to 4110. The count comes from the array,
  // so a row appended at the end is written without a change here.
  for (size_t i = 2; i < sizeof(kWorldMoveRows) / sizeof(kWorldMoveRows[0]); ++i) {
    WriteFloatIf(a, kWorldMoveRows[i].dwId, kWorldMoveRows[i].pszKey, this->*kWorldMoveRows[i].pMember);
  }
}

void WorldMoveShell::ReadKeyed(SShellArchive& ar) {
  ReadElements(ar, [&](DWORD id) {
    // The byte has to be picked out before the search, because the rows can point to float members
    // only.
    if (id == 4000) {
      cFlags = ar.Ar().ReadUInt8();
      return true;
    }
    // A linear search: id 4030, for example, matches the fifth row and sets fSinAbsX. An id
    // without a row falls through to the false below.
    for (const SWorldMoveRow& row : kWorldMoveRows) {
      if (row.dwId == id) {
        this->*row.pMember = ar.Ar().ReadFloat();
        return true;
      }
    }
    return false;
  });
}

// Trails.

void TrackShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  // No default is passed for any of these six values, so the helpers' own default argument decides
  // what is left out. It has to agree with the zero initialisers of TrackShell.
  WriteFloatIf(a, 1000, "fDistLimit", fDistLimit);
  WriteFloatIf(a, 2000, "fDirLimit", fDirLimit);
  WriteUInt32If(a, 3000, "dwTimeLimit", dwTimeLimit);
  WriteUInt32If(a, 4000, "dwNumMaxNode", dwNumMaxNode);
  WriteUInt32If(a, 5000, "dwMaxLifeTime", dwMaxLifeTime);
  WriteUInt32If(a, 5100, "dwFlags", dwFlags);
}

void TrackShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  // The two limits at 1000 and 2000 are floats and the other four are 32-bit unsigned values; each
  // read call must match the type its writer used.
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000: fDistLimit = a.ReadFloat(); return true;
      case 2000: fDirLimit = a.ReadFloat(); return true;
      case 3000: dwTimeLimit = a.ReadUInt32(); return true;
      case 4000: dwNumMaxNode = a.ReadUInt32(); return true;
      case 5000: dwMaxLifeTime = a.ReadUInt32(); return true;
      case 5100: dwFlags = a.ReadUInt32(); return true;
      default: return false;
    }
  });
}

// Physics.

void PhysicsShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  WriteUInt32If(a, 5, "dwFlags", dwFlags);
  WriteFloatIf(a, 10, "fRadius", fRadius);
  WriteFloatIf(a, 13, "fHeight", fHeight);
  WriteFloatIf(a, 15, "fGravity", fGravity, 1.0f);
  WriteFloatIf(a, 20, "fMinimalRadius", fMinimalRadius);
  // The numbering chooses both the element ids and which array component goes under each, so the
  // reader has to pass the same one.
  WriteVectorBlock(ar, 30, "fpSin", fpSin, kVectorIds1000);
  WriteFloatIf(a, 40, "fFlexibility", fFlexibility);
  WriteFloatIf(a, 43, "fBreaking", fBreaking);
  WriteFloatIf(a, 45, "fUnitCollisionPower", fUnitCollisionPower, 1.0f);
  WriteFloatIf(a, 46, "fUnitCollisionAngle", fUnitCollisionAngle, 45.0f);
  WriteFloatIf(a, 47, "fUnitCollisionAngleRandom", fUnitCollisionAngleRandom);
  WriteFloatIf(a, 50, "fSolidity", fSolidity);
  vsPhysics.WriteBlock(ar, 70, "vsPhysics");
  // A reference to no type leaves no block at all, and the reader then keeps the reference the
  // shell already had.
  etiBroken.WriteKeyedUnlessNone(ar, 80, "etiBroken");
  WriteFloatIf(a, 1000, "fExplodeRadius", fExplodeRadius);
  WriteFloatIf(a, 1010, "fExplodePower", fExplodePower);
  WriteUInt8If(a, 1020, "cExplodeNumCreate", cExplodeNumCreate);
  WriteUInt8If(a, 1030, "cExplodeNumCreateRand", cExplodeNumCreateRand);
  // The default is 120, as in the header. A life time of 0 is therefore stored as an element,
  // while a missing element means 120 for a fresh shell.
  WriteUInt32If(a, 1040, "dwExplodeLifeTimeSec", dwExplodeLifeTimeSec, 120);
  etiExplode.WriteKeyedUnlessNone(ar, 1050, "etiExplode");
  WriteVectorBlock(ar, 1060, "fpExplodeRandPos", fpExplodeRandPos, kVectorIds1000);
  WriteFloatIf(a, 1105, "fOnHitMinimalHp", fOnHitMinimalHp);
  WriteFloatIf(a, 1100, "fOnHitChance", fOnHitChance, 1.0f);
  WriteFloatIf(a, 1110, "fOnHitPower", fOnHitPower);
  WriteUInt8If(a, 1120, "cOnHitNumCreate", cOnHitNumCreate);
  WriteUInt8If(a, 1130, "cOnHitNumCreateRand", cOnHitNumCreateRand);
  WriteUInt32If(a, 1140, "dwOnHitLifeTimeSec", dwOnHitLifeTimeSec, 120);
  etiOnHit.WriteKeyedUnlessNone(ar, 1150, "etiOnHit");
  WriteVectorBlock(ar, 1160, "fpOnHitRandPos", fpOnHitRandPos, kVectorIds1000);
}

void PhysicsShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 5: dwFlags = a.ReadUInt32(); return true;
      case 10: fRadius = a.ReadFloat(); return true;
      case 13: fHeight = a.ReadFloat(); return true;
      case 15: fGravity = a.ReadFloat(); return true;
      case 20: fMinimalRadius = a.ReadFloat(); return true;
      // Components without an element stay as they were, so the array must hold its starting
      // values before this call.
      case 30: ReadVectorBlock(ar, fpSin, kVectorIds1000); return true;
      case 40: fFlexibility = a.ReadFloat(); return true;
      case 43: fBreaking = a.ReadFloat(); return true;
      case 45: fUnitCollisionPower = a.ReadFloat(); return true;
      case 46: fUnitCollisionAngle = a.ReadFloat(); return true;
      case 47: fUnitCollisionAngleRandom = a.ReadFloat(); return true;
      case 50: fSolidity = a.ReadFloat(); return true;
      case 70: vsPhysics.ReadKeyed(ar); return true;
      case 80: etiBroken.ReadKeyed(ar); return true;
      case 1000: fExplodeRadius = a.ReadFloat(); return true;
      case 1010: fExplodePower = a.ReadFloat(); return true;
      case 1020: cExplodeNumCreate = a.ReadUInt8(); return true;
      case 1030: cExplodeNumCreateRand = a.ReadUInt8(); return true;
      case 1040: dwExplodeLifeTimeSec = a.ReadUInt32(); return true;
      case 1050: etiExplode.ReadKeyed(ar); return true;
      case 1060: ReadVectorBlock(ar, fpExplodeRandPos, kVectorIds1000); return true;
      case 1105: fOnHitMinimalHp = a.ReadFloat(); return true;
      case 1100: fOnHitChance = a.ReadFloat(); return true;
      case 1110: fOnHitPower = a.ReadFloat(); return true;
      case 1120: cOnHitNumCreate = a.ReadUInt8(); return true;
      case 1130: cOnHitNumCreateRand = a.ReadUInt8(); return true;
      case 1140: dwOnHitLifeTimeSec = a.ReadUInt32(); return true;
      case 1150: etiOnHit.ReadKeyed(ar); return true;
      case 1160: ReadVectorBlock(ar, fpOnHitRandPos, kVectorIds1000); return true;
      default: return false;
    }
  });
}

// Sight.

void SightShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  WriteUInt32If(a, 5, "dwFlags", dwFlags);
  WriteFloatIf(a, 10, "fRadius", fRadius);
  // An eye height of 1 is left out and 0 is written, matching the initialiser in SightShell.
  WriteFloatIf(a, 30, "fEyeHeight", fEyeHeight, 1.0f);
  WriteFloatIf(a, 15, "fLevelRadius", fLevelRadius);
}

void SightShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 5: dwFlags = a.ReadUInt32(); return true;
      case 10: fRadius = a.ReadFloat(); return true;
      case 30: fEyeHeight = a.ReadFloat(); return true;
      case 15: fLevelRadius = a.ReadFloat(); return true;
      default: return false;
    }
  });
}

// Selection.

void SelectShell::WriteKeyed(SShellArchive& ar) const {
  IPropertyArchive& a = ar.Ar();
  // The block is opened and closed even when both sounds are left out. Inside it 20 is
  // wMultiSelectSound, while 20 outside is fSelectionCircleRadius, so neither element may move to
  // the other level.
  a.BeginBlock(1000, "Client");
  WriteUInt16If(a, 1001, "wSelectSound", wSelectSound);
  WriteUInt16If(a, 20, "wMultiSelectSound", wMultiSelectSound);
  a.EndBlock();
  WriteUInt32If(a, 5, "dwFlags", dwFlags);
  // The position itself is not stored, since it means something only within the current name
  // tables. The name goes out instead, and position 0 writes nothing.
  WriteTextureName(ar, 10, "iSelectionImage", iSelectionImage);
  WriteFloatIf(a, 20, "fSelectionCircleRadius", fSelectionCircleRadius, 1.0f);
  WriteInt32If(a, 30, "iPrecedence", iPrecedence);
  // Unlike the references in PhysicsShell, this one is written even when it names no type.
  etiSelect.WriteKeyed(ar, 40, "etiSelect");
  WriteTextureName(ar, 50, "iIcon", iIcon);
}

void SelectShell::ReadKeyed(SShellArchive& ar) {
  IPropertyArchive& a = ar.Ar();
  ReadElements(ar, [&](DWORD id) {
    switch (id) {
      case 1000:
        // This lambda sees only the elements of the Client block. Its id 20 reads 16 bits, whereas
        // the outer case 20 reads a float.
        ReadElements(ar, [&](DWORD v) {
          if (v == 1001) {
            wSelectSound = a.ReadUInt16();
          } else if (v == 20) {
            wMultiSelectSound = a.ReadUInt16();
          } else {
            return false;
          }
          return true;
        });
        return true;
      case 5: dwFlags = a.ReadUInt32(); return true;
      // Adds the name to the current tables and keeps the position they return, which need not be
      // the one held when the shell was written.
      case 10: iSelectionImage = ReadTextureName(ar); return true;
      case 20: fSelectionCircleRadius = a.ReadFloat(); return true;
      case 30: iPrecedence = a.ReadInt32(); return true;
      case 40: etiSelect.ReadKeyed(ar); return true;
      case 50: iIcon = ReadTextureName(ar); return true;
      default: return false;
    }
  });
}
