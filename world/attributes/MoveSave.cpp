// The Move part's saved record and its dump. The record is the part record
// (thinker, move target with its ranges, action frame and state), the
// anchored byte, then what a move in progress continues from; the layout is
// in docs/formats.md.
#include <cstdio>

#include "core/XxxMemStream.h"
#include "gamedata/MovementShells.h"
#include "world/attributes/AttackPath.h"
#include "world/attributes/MoveController.h"
#include "world/entities/Entity.h"
#include "world/math/WorldStream.h"

namespace {

// The 2-byte record of a plain thinker (the Follow thinker).
void MoveSaveThinker(CWorldStream& stream, CThinker& thinker) {
  // A thinker serializes to a memory stream, not to the world stream, so its bytes pass through
  // this buffer. The size is part of the save layout.
  BYTE record[2] = {0, 0};
  CXxxMemStream thinkerStream;
  if (stream.IsWriting()) {
    // When writing, the thinker fills the buffer first and the buffer then goes out; when reading,
    // the two steps run the other way round.
    thinkerStream.Open(CXxxMemStream::kModeWrite, sizeof record, record);
    thinker.Serialize(thinkerStream);
    stream.Write(record, sizeof record);
  } else {
    stream.Read(record, sizeof record);
    // The memory stream takes over the outer stream's mode, so the thinker reads in the same mode
    // as the rest of the record.
    thinkerStream.Open(static_cast<DWORD>(stream.GetMode()), sizeof record, record);
    thinker.Serialize(thinkerStream);
  }
}

// Expects an array of at least two floats; the first element comes first in the record.
void MoveSaveFloat2(CWorldStream& stream, float* v) {
  stream.SerializeFloat(v[0]);
  stream.SerializeFloat(v[1]);
}

}  // namespace

// One routine serves saving and loading, so the sequence of calls is the format. A field added,
// dropped, moved or given another width shifts everything after it, and older records would then
// be read into the wrong fields.
void MovePart::SerializePart(CWorldStream& stream) {
  CAttributePart::SerializePart(stream);
  stream.SerializeU8(HoldPosition);
  // The route; a cut record leaves it as it was.
  GetPath()->Serialize(stream);
  MoveSaveFloat2(stream, CenterBreakPoint);
  stream.SerializeU32(NumPathSquare);
  stream.SerializeU32(StepCount);
  stream.SerializeU32(PathRequestFrame);
  // Saved because ages are measured from it: CanShareFormation compares it with the current frame,
  // and the dump prints the difference as the standing time.
  stream.SerializeU32(LastPositionFrame);
  stream.SerializeU32(UpdateCount);
  stream.SerializeU32(NumPathFinding);
  stream.SerializeU32(WaitCountdown);
  stream.SerializeU32(FormationId);
  stream.SerializeU32(PathFormationId);
  // Follow data.
  MoveSaveThinker(stream, *m_pFollow);
  stream.SerializeU8(TargetIsMover);
  SerializeMapPos(stream, MoverPos);
  MoverId.Serialize(stream);
  MoveSaveFloat2(stream, TargetStart);
  stream.SerializeU32(FollowFlags);
  stream.SerializeFloat(CenterOffset);
  SerializeMapPos(stream, SavedPos);
  AttackDestination.Serialize(stream);
  stream.SerializeU8(GoOnAfterFight);
  // Stop data.
  stream.SerializeU8(StopDirValid);
  StopTarget.Serialize(stream);
  stream.SerializeFloat(StopAngle);
  // Speed and height.
  stream.SerializeFloat(Speed);
  stream.SerializeFloat(MoveSpeed);
  stream.SerializeFloat(MoveSpeed2);
  stream.SerializeU8(Hurry);
  stream.SerializeU8(PathFlag);
  stream.SerializeU8(PinCount);
  stream.SerializeU8(NeedFlightHeight);
  stream.SerializeFloat(Desired);
  stream.SerializeFloat(ClimbFactor);
  stream.SerializeFloat(ClimbStep);
  stream.SerializeFloat(FlightSpeedBase);
}

// Appends to the text and leaves what the caller already put there. The base part comes first,
// then the follow thinker, state, target, path, modifiers and formation; the breakpoint lines
// appear only for a path that has a valid one.
void MovePart::Dump(std::string& text) const {
  CAttributePart::Dump(text);
  text += "\n  Follow: ";
  // The thinker dumps into its own string type, so its text is collected here and then copied over
  // by length.
  CXxxString follow;
  m_pFollow->DumpState(follow);
  text.append(follow.GetText(), static_cast<std::size_t>(follow.GetLength()));
  // The target is read without a test below, so the dump relies on the one the constructor made.
  const MoveTarget* mt = GetMoveTarget();
  text += "\n   ActionState:   ";
  // The cast holds because CAMove passes itself as the controller when it makes a part; the state
  // byte must be one of its action states.
  text += static_cast<const CAMove*>(GetAttributeControl())->GetStateName(m_ucActionState);
  text += " at ";
  AppendDumpInt(text, static_cast<int>(m_dwActionFrame));
  text += "  StandingDuration: ";
  // Frames since the last position update: at frame 1200 with an update at 1150 it prints 50.
  AppendDumpInt(text, static_cast<int>(XxxGetGameServerFrame() - LastPositionFrame));
  text += "     Type: ";
  text += CAMove::GetTypeName(mt->type);
  text += " MoveType: ";
  AppendDumpInt(text, mt->type);
  text += " moveflags: ";
  AppendDumpInt(text, static_cast<int>(mt->flags));
  // A part may have no path yet; length and success then print as 0.
  const CAttackPath* path = m_pPath.get();
  text += "\n     PathLength: ";
  AppendDumpInt(text, path != nullptr ? path->GetPointCount() : 0);
  text += "  SuccessToTarget: ";
  AppendDumpInt(text, path != nullptr ? path->m_bSuccess : 0);
  text += "  NumPathSquare: ";
  AppendDumpInt(text, static_cast<int>(NumPathSquare));
  text += "  NumPathFinding: ";
  AppendDumpInt(text, static_cast<int>(NumPathFinding));
  text += "\n     Modifiers  Speed:";
  AppendDumpFloat(text, Speed);
  text += "  NeedFlightHeight:";
  AppendDumpInt(text, NeedFlightHeight);
  text += " Desired:";
  AppendDumpFloat(text, Desired);
  text += " stopdir valid:";
  AppendDumpInt(text, StopDirValid);
  text += " value:";
  AppendDumpFloat(text, StopAngle);
  text += "\n     Formation valid";
  // Prints 1 or 0 for whether a formation is linked. The uid and ids after it are printed either
  // way, so read them together with this value.
  AppendDumpInt(text, pFormation != nullptr ? 1 : 0);
  text += " uid:";
  AppendDumpInt(text, static_cast<int>(dwFormationUid));
  text += "  FormationId: ";
  AppendDumpInt(text, static_cast<int>(FormationId));
  text += "  PathFormationId: ";
  AppendDumpInt(text, static_cast<int>(PathFormationId));
  text += "   HoldPosition: ";
  AppendDumpInt(text, HoldPosition);
  if (path != nullptr && path->m_Breakpoint.IsValid()) {
    path->Dump(text);
    char line[160];
    text += "\n     BreakPointIndex ";
    AppendDumpInt(text, path->m_iBreakpointIndex);
    // The size bound cuts off a line that would not fit instead of writing past the buffer.
    std::snprintf(line, sizeof line, "  CenterBreakPoint %.3f,%.3f", static_cast<double>(CenterBreakPoint[0]),
                  static_cast<double>(CenterBreakPoint[1]));
    text += line;
    text += " pathsize ";
    AppendDumpFloat(text, path->m_fSize);
    // The printed target is the breakpoint's world position shifted by the path size on both axes:
    // a breakpoint at 10, 20 with size 0.5 shows as 10.500,20.500.
    const Vec3 areaTarget = path->m_Breakpoint.GetWorldPos();
    std::snprintf(line, sizeof line, " AreaTarget  %.3f,%.3f", static_cast<double>(areaTarget.x + path->m_fSize),
                  static_cast<double>(areaTarget.y + path->m_fSize));
    text += line;
  }
}
