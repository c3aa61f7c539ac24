/*
 * Turns parsed trigger actions into camera moves and selections on this machine, and formats the
 * countdown line. ParseParams fills an element's fields from the cursor, SerializeFields passes
 * the same fields through a stream, and Execute hands them to one of the free Trigger...
 * functions. Those functions reach the interface only through the two global hook tables, testing
 * each pointer before the call. Where an action draws a random point, Execute does so before the
 * function it calls can turn the player away. The countdown takes another path and goes to the
 * trigger presentation.
 */
#include "triggers/TriggerViewActions.h"

#include <strings.h>

#include <cmath>
#include <cstdio>

#include "triggers/TriggerPlayers.h"
#include "triggers/TriggerPresentation.h"
#include "triggers/TriggerUnitOps.h"
#include "triggers/elements/EntityElements.h"
#include "triggers/elements/ParamCursor.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityTypes.h"
#include "world/scenario/Scenario.h"

// Each pointer is tested on its own, so a partly filled table works: without pfnSetLock,
// TriggerMoveCamera still moves the camera but leaves the lock alone.
STriggerCameraHooks g_TriggerCameraHooks;
STriggerViewSelectionHooks g_TriggerViewSelectionHooks;

namespace {

// Keeps the low byte, so the numbers 254 and -2 both become the code 0xFE.
BYTE ViewCode(LONG value) { return static_cast<BYTE>(value & 0xFF); }

// Negative times become 0, which the hooks take as "at once". A plain cast would turn -1 into
// 4294967295 ms.
DWORD ViewTime(LONG ms) { return ms > 0 ? static_cast<DWORD>(ms) : 0u; }

// The countdown's rounding: the nearest whole number of x - 0.4995112.
LONG CountdownRound(float x) { return static_cast<LONG>(std::nearbyint(x - 0.4995112f)); }

// Up to 15 distinct entities of the selection into the group.
LONG CollectViewEntities(const STriggerSelection& selection, const TriggerLocation& location,
                         SEntityIdGroup& group) {
  // Emptied first, so group.iCount afterwards tells exactly what this search found; both callers
  // go by it and ignore the returned count.
  group.Clear();
  return ForEachEntityInLocation(selection, location, [&group](SEntity* entity) {
    // Success is read from the growth of iCount: an entity that AddEntity did not take, such as
    // one already in the group, is reported as not handled.
    const LONG before = group.iCount;
    group.AddEntity(entity);
    return group.iCount > before;
  });
}

}  // namespace

bool IsTriggerPlayerLocal(BYTE code) {
  const BYTE resolved = ResolveTriggerOwner(code);
  if (resolved == kTriggerPlayerAll || resolved == kTriggerPlayerPlaying) return true;
  // Both sides go through ResolveTriggerOwner, so a code that names the local player indirectly
  // still matches.
  return resolved == ResolveTriggerOwner(kTriggerPlayerLocal);
}

std::string MakeTriggerCountdownText(float seconds, std::string (*uiText)(int number)) {
  // Written as a negated comparison so that NaN also ends here and never reaches the conversion to
  // a whole number.
  if (!(seconds > 0.0f)) return std::string();
  // CountdownRound works nearly as a floor: 90 s gives 1.5 - 0.4995 = 1.0005, so 1 minute, and the
  // rest of 30 gives 29.5005, so 30. Subtracting a full 0.5 would fail on odd whole numbers, since
  // 3 would become 2.5 and round to the even 2.
  const LONG minutes = CountdownRound(seconds / 60.0f);
  const LONG rest = CountdownRound(seconds - 60.0f * static_cast<float>(minutes));
  std::string text;
  char number[16];
  if (minutes != 0) {
    std::snprintf(number, sizeof number, "%i", static_cast<int>(minutes));
    text += number;
    text += ' ';
    // Without uiText the word is left out but the spaces around it stay, so the numbers remain
    // apart.
    text += uiText != nullptr ? uiText(kTriggerUiTextMinutes) : std::string();
    text += ' ';
  }
  // The zero is added only behind minutes: 65 s reads "1", the minutes word, then "05", while 5 s
  // alone reads "5".
  if (rest < 10 && minutes > 0) text += '0';
  std::snprintf(number, sizeof number, "%i", static_cast<int>(rest));
  text += number;
  text += ' ';
  text += uiText != nullptr ? uiText(kTriggerUiTextSeconds) : std::string();
  return text;
}

namespace {

// MakeTriggerCountdownText takes a plain function pointer, which can carry no object, so the
// presentation is handed to CountdownUiText through this variable. It is set only while
// ShowTriggerCountdownLine builds the text.
ITriggerPresentation* g_pCountdownTextSource = nullptr;

std::string CountdownUiText(int number) {
  return g_pCountdownTextSource != nullptr ? g_pCountdownTextSource->GetUiText(number) : std::string();
}

}  // namespace

void ShowTriggerCountdownLine(float seconds) {
  ITriggerPresentation* presentation = GetTriggerPresentation();
  if (presentation == nullptr) return;
  if (!(seconds > 0.0f)) {
    presentation->ClearNotice(kNoticeSlotCountdown);
    presentation->ShowNotice(kNoticeSlotCountdown, std::string(), kTriggerCountdownShowMs, 0);
    return;
  }
  // Must be set before the text is built, or both words come out empty; it is reset right after,
  // so no pointer to the presentation is kept between calls.
  g_pCountdownTextSource = presentation;
  const std::string text = MakeTriggerCountdownText(seconds, &CountdownUiText);
  g_pCountdownTextSource = nullptr;
  presentation->ShowNotice(kNoticeSlotCountdown, text, kTriggerCountdownShowMs, 0);
}

// ---- Camera bodies.

void TriggerMoveCamera(BYTE player, const TriggerLocation& location, LONG timeMs, bool breakable) {
  if (!IsTriggerPlayerLocal(player)) return;
  // A time of 0 leaves the lock as it was, because a jump has no movement to protect. Otherwise
  // the lock is set before the move starts, and nothing here releases it afterwards.
  if (timeMs != 0 && g_TriggerCameraHooks.pfnSetLock != nullptr) g_TriggerCameraHooks.pfnSetLock(!breakable);
  if (g_TriggerCameraHooks.pfnMoveTo != nullptr) g_TriggerCameraHooks.pfnMoveTo(location.mpPos, ViewTime(timeMs));
}

// Unlike TriggerMoveCamera, this leaves the lock hook alone and passes breakable on to the zoom
// hook; TriggerSetCameraFov does the same.
void TriggerZoomCamera(BYTE player, float zoom, LONG timeMs, bool breakable) {
  if (!IsTriggerPlayerLocal(player) || g_TriggerCameraHooks.pfnZoom == nullptr) return;
  g_TriggerCameraHooks.pfnZoom(zoom, ViewTime(timeMs), breakable);
}

void TriggerSetCameraFov(BYTE player, float fieldOfView, LONG timeMs, bool breakable) {
  if (!IsTriggerPlayerLocal(player) || g_TriggerCameraHooks.pfnFieldOfView == nullptr) return;
  g_TriggerCameraHooks.pfnFieldOfView(fieldOfView, ViewTime(timeMs), breakable);
}

void TriggerSetCameraIdle(BYTE player, bool idle) {
  if (IsTriggerPlayerLocal(player) && g_TriggerCameraHooks.pfnSetIdle != nullptr) g_TriggerCameraHooks.pfnSetIdle(idle);
}

void TriggerResetCamera(BYTE player) {
  if (IsTriggerPlayerLocal(player) && g_TriggerCameraHooks.pfnReset != nullptr) g_TriggerCameraHooks.pfnReset();
}

bool TriggerSetCamera(BYTE player, const char* name, LONG durationMs) {
  if (!IsTriggerPlayerLocal(player)) return false;
  const CScenario* scenario = GetTriggerScenario();
  if (scenario == nullptr || name == nullptr) return false;
  for (const SScenarioCamera& camera : scenario->m_Cameras) {
    // The first match in list order wins, so a later camera whose name differs only in case is not
    // reached.
    if (strcasecmp(camera.strName.GetText(), name) != 0) continue;
    if (g_TriggerCameraHooks.pfnSetToCamera != nullptr) g_TriggerCameraHooks.pfnSetToCamera(camera, ViewTime(durationMs));
    // True means that the name was found on the addressed machine, even if no hook is installed to
    // show the camera.
    return true;
  }
  return false;
}

// Takes no player, so it acts on whichever machine runs it.
void TriggerLockCamera(bool locked) {
  if (g_TriggerCameraHooks.pfnSetLock != nullptr) g_TriggerCameraHooks.pfnSetLock(locked);
}

void TriggerCameraFollowsUnit(const EntityId& unit, LONG timeMs, bool breakable) {
  // Checked before the lock is touched, so a unit that is gone cannot leave the camera locked with
  // nothing to follow.
  if (ResolveTriggerUnit(unit) == nullptr) return;
  TriggerLockCamera(!breakable);
  // The hook takes a group, so the single unit is wrapped in one. The lock above is set for a time
  // of 0 as well, unlike in TriggerMoveCamera.
  if (g_TriggerCameraHooks.pfnFollow != nullptr) g_TriggerCameraHooks.pfnFollow(SEntityIdGroup(unit), ViewTime(timeMs));
}

void TriggerDisableFollowCamera() {
  if (g_TriggerCameraHooks.pfnStopFollow != nullptr) g_TriggerCameraHooks.pfnStopFollow();
}

// The owner chooses whose entities are followed, not whose camera moves: there is no test for the
// local player here.
LONG TriggerCameraFollowEntities(BYTE owner, LONG typeIndex, const TriggerLocation& location, LONG timeMs,
                                 bool breakable) {
  STriggerSelection selection;
  selection.ucOwner = owner;
  selection.iTypeIndex = typeIndex;
  selection.iAmount = kTriggerViewEntityLimit;
  // With this test off, the kinds that TriggerSelectUnits leaves out can be followed too.
  selection.bCategoryTest = false;
  SEntityIdGroup group;
  CollectViewEntities(selection, location, group);
  if (group.iCount == 0) return 0;
  if (timeMs != 0) {
    TriggerLockCamera(!breakable);
    if (g_TriggerCameraHooks.pfnFollow != nullptr) g_TriggerCameraHooks.pfnFollow(group, ViewTime(timeMs));
  } else if (g_TriggerCameraHooks.pfnFocus != nullptr) {
    // The first id exists because an empty group has already returned above. This path leaves the
    // lock unchanged.
    g_TriggerCameraHooks.pfnFocus(group.aIds[0]);
  }
  return group.iCount;
}

LONG TriggerSelectUnits(BYTE owner, LONG typeIndex, const TriggerLocation& location) {
  const BYTE resolved = ResolveTriggerOwner(owner);
  // A selection goes to one player, so the codes that stand for several are refused before any
  // search.
  if (resolved == kTriggerPlayerAll || resolved == kTriggerPlayerPlaying) return 0;
  STriggerSelection selection;
  selection.ucOwner = owner;
  selection.iTypeIndex = typeIndex;
  selection.iAmount = kTriggerViewEntityLimit;
  SEntityIdGroup group;
  // There is no test for an empty group: when nothing matches, the hook still receives it, and the
  // function answers 0.
  CollectViewEntities(selection, location, group);
  if (resolved == ResolveTriggerOwner(kTriggerPlayerLocal)) {
    if (g_TriggerViewSelectionHooks.pfnSelectLocal != nullptr) g_TriggerViewSelectionHooks.pfnSelectLocal(group);
  } else if (g_TriggerViewSelectionHooks.pfnSendSelection != nullptr) {
    g_TriggerViewSelectionHooks.pfnSendSelection(resolved, group);
  }
  return group.iCount;
}

// ---- Elements.

namespace {

LONG ViewTypeIndex(LONG typeId) { return GetEntityTypeIndexByUniqueId(static_cast<DWORD>(typeId)); }

// The order of the list is the order in the stream, so rearranging the fields of a call changes
// the record's layout.
void ViewLongs(CXxxMemStream& stream, std::initializer_list<LONG*> fields) {
  for (LONG* field : fields) SerializeTriggerLong(stream, *field);
}

}  // namespace

void TrigActionSelectUnit::ParseParams(ParamCursor& cursor) {
  cursor.Expect("for").Expect("Player").ReadInt(m_iPlayer).Expect("Type:").ReadInt(m_iTypeId);
  cursor.Expect("at").ReadLocation(m_Location);
  // Looked up once here, since Execute uses only the index. The index is serialised beside the id,
  // so SerializeFields needs no lookup.
  m_iTypeIndex = ViewTypeIndex(m_iTypeId);
}

void TrigActionSelectUnit::Execute() { TriggerSelectUnits(ViewCode(m_iPlayer), m_iTypeIndex, m_Location); }

void TrigActionSelectUnit::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // Three LONGs and the location make up the 12 + 44 bytes that the class adds to GetSize; a new
  // field must change both places.
  ViewLongs(stream, {&m_iPlayer, &m_iTypeId, &m_iTypeIndex});
  SerializeTriggerLocation(stream, m_Location);
}

void TrigActionMoveCameraToPosition::ParseParams(ParamCursor& cursor) {
  cursor.ReadLocation(m_Location).Expect("Time:").ReadInt(m_iTime).Expect("ms");
}

void TrigActionMoveCameraToPosition::Execute() {
  // Drawn before the move because TriggerMoveCamera reads the target from mpPos. With a time of
  // 500 the camera is then locked and moved; with 0 it only jumps.
  RandomPointInTriggerLocation(m_Location);
  TriggerMoveCamera(kTriggerPlayerLocal, m_Location, m_iTime, false);
}

void TrigActionMoveCameraToPosition::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLocation(stream, m_Location);
  ViewLongs(stream, {&m_iTime});
}

void TrigActionMoveCamera::ParseParams(ParamCursor& cursor) {
  cursor.Expect("for").Expect("Player").ReadInt(m_iPlayer).Expect("To").ReadLocation(m_Location);
  cursor.Expect("Time:").ReadInt(m_iTime).Expect("ms").Expect("Breakable:").ReadInt(m_iBreakable);
}

void TrigActionMoveCamera::Execute() {
  // Every machine draws the point, so that the synchronised stream stays
  // alike; only the addressed one moves its camera.
  RandomPointInTriggerLocation(m_Location);
  TriggerMoveCamera(ViewCode(m_iPlayer), m_Location, m_iTime, m_iBreakable != 0);
}

void TrigActionMoveCamera::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  ViewLongs(stream, {&m_iPlayer});
  SerializeTriggerLocation(stream, m_Location);
  ViewLongs(stream, {&m_iTime, &m_iBreakable});
}

template <LONG Id>
void TrigActionCameraBlend<Id>::ParseParams(ParamCursor& cursor) {
  // The two ids share fields and layout and differ in one keyword, "To" for 185 and "Fov:" for
  // 187.
  cursor.Expect("for").Expect("Player").ReadInt(m_iPlayer).Expect(Id == 185 ? "To" : "Fov:").ReadFloat(m_fValue);
  cursor.Expect("Time:").ReadInt(m_iTime).Expect("ms").Expect("Breakable:").ReadInt(m_iBreakable);
}

template <LONG Id>
void TrigActionCameraBlend<Id>::Execute() {
  if constexpr (Id == 185)
    TriggerZoomCamera(ViewCode(m_iPlayer), m_fValue, m_iTime, m_iBreakable != 0);
  else
    TriggerSetCameraFov(ViewCode(m_iPlayer), m_fValue, m_iTime, m_iBreakable != 0);
}

template <LONG Id>
void TrigActionCameraBlend<Id>::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerLong(stream, m_iPlayer);
  SerializeTriggerFloat(stream, m_fValue);
  ViewLongs(stream, {&m_iTime, &m_iBreakable});
}

// The template bodies live in this .cpp, so other files can link only against the ids instantiated
// here; a further id needs its own line.
template class TrigActionCameraBlend<185>;
template class TrigActionCameraBlend<187>;

void TrigActionSetCamera::ParseParams(ParamCursor& cursor) {
  // The buffer size goes along as the limit for the quoted name.
  cursor.Expect("for").Expect("Player").ReadInt(m_iPlayer).Expect("To").ReadQuoted(m_szCamera, sizeof m_szCamera);
  cursor.Expect("Duration:").ReadInt(m_iDuration);
}

void TrigActionSetCamera::Execute() { TriggerSetCamera(ViewCode(m_iPlayer), m_szCamera, m_iDuration); }

void TrigActionSetCamera::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // The buffer is passed at its full 256 bytes whatever the name's length, which keeps the record
  // at the fixed size the class reports.
  SerializeTriggerChars(stream, m_szCamera, sizeof m_szCamera);
  ViewLongs(stream, {&m_iPlayer, &m_iDuration});
}

// Only the fields an id uses are read; the others keep their 0. 189 takes a bare number without a
// player, and 193 matches no branch and reads nothing.
template <LONG Id>
void TrigActionCameraSwitch<Id>::ParseParams(ParamCursor& cursor) {
  if constexpr (Id == 188) cursor.Expect("for").Expect("Player").ReadInt(m_iPlayer).Expect("Idle:").ReadInt(m_iValue);
  if constexpr (Id == 189) cursor.ReadInt(m_iValue);
  if constexpr (Id == 190) cursor.Expect("for").Expect("Player").ReadInt(m_iPlayer).Expect("to").Expect("Default");
}

template <LONG Id>
void TrigActionCameraSwitch<Id>::Execute() {
  if constexpr (Id == 188) TriggerSetCameraIdle(ViewCode(m_iPlayer), m_iValue != 0);
  if constexpr (Id == 189) TriggerLockCamera(m_iValue != 0);
  if constexpr (Id == 190) TriggerResetCamera(ViewCode(m_iPlayer));
  if constexpr (Id == 193) TriggerDisableFollowCamera();
}

template <LONG Id>
const char* TrigActionCameraSwitch<Id>::GetName() const {
  switch (Id) {
    case 188: return "SetCameraIdle";
    case 189: return "CameraLock";
    case 190: return "ResetCamera";
    default: return "DisableFollowCamera";
  }
}

template <LONG Id>
void TrigActionCameraSwitch<Id>::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // Both numbers are written for all four ids, even where one is unused, so the records share one
  // 8-byte layout.
  ViewLongs(stream, {&m_iPlayer, &m_iValue});
}

template class TrigActionCameraSwitch<188>;
template class TrigActionCameraSwitch<189>;
template class TrigActionCameraSwitch<190>;
template class TrigActionCameraSwitch<193>;

void TrigActionCameraFollowsUnit::ParseParams(ParamCursor& cursor) {
  cursor.ReadUnitRef(m_Unit.iNumber).Expect("Time:").ReadInt(m_iTime).Expect("ms");
  cursor.Expect("Breakable:").ReadInt(m_iBreakable);
  // Find runs after the number has been read, because Execute works with m_Unit.id and not with
  // the number.
  m_Unit.Find();
}

void TrigActionCameraFollowsUnit::Execute() {
  // After a restore the unit is looked up again on the first run, before its id is used; clearing
  // the flag keeps later runs from repeating the search.
  if (m_bRestored != 0) {
    m_Unit.Find();
    m_bRestored = 0;
  }
  TriggerCameraFollowsUnit(m_Unit.id, m_iTime, m_iBreakable != 0);
}

void TrigActionCameraFollowsUnit::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  SerializeTriggerUnitRef(stream, m_Unit);
  ViewLongs(stream, {&m_iTime, &m_iBreakable});
}

void TrigActionCameraFollowsEntity::ParseParams(ParamCursor& cursor) {
  cursor.Expect("Owner:").ReadInt(m_iOwner).Expect("Type:").ReadInt(m_iTypeId).Expect("in").ReadLocation(m_Location);
  cursor.Expect("Time:").ReadInt(m_iTime).Expect("ms").Expect("Breakable:").ReadInt(m_iBreakable);
  m_iTypeIndex = ViewTypeIndex(m_iTypeId);
}

void TrigActionCameraFollowsEntity::Execute() {
  // Drawn on each machine before the search, for the same reason as in TrigActionMoveCamera.
  RandomPointInTriggerLocation(m_Location);
  TriggerCameraFollowEntities(ViewCode(m_iOwner), m_iTypeIndex, m_Location, m_iTime, m_iBreakable != 0);
}

void TrigActionCameraFollowsEntity::SerializeFields(CXxxMemStream& stream) {
  ActionLine::SerializeFields(stream);
  // The location comes last in the record although the script names it before the time; the stream
  // order is independent of the parse order.
  ViewLongs(stream, {&m_iOwner, &m_iTypeId, &m_iTypeIndex, &m_iTime, &m_iBreakable});
  SerializeTriggerLocation(stream, m_Location);
}
