/*
 * Keeps one army composition tied to the main base's defence army and, on the first think that
 * finds such an army, launches the plane-shift tactics. EnsureComposition is the gate: while it
 * fails, Think does nothing more, so the launch waits. The initialised byte is saved with the
 * tactic, which keeps a loaded game from launching them again.
 */
#include "ai/army/AITacticsDropControl.h"

#include "ai/AIComponent.h"
#include "ai/army/AIMilitary.h"
#include "ai/army/AITacticsPlaneShift.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "ai/strategy/AIArmyComposition.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/objects/VirtualClassType.h"
#include "core/objects/XxxMemStream.h"

namespace {
AI_DEFINE_CREATOR(g_AIDropControlCreator, CAITactics_DropControl);

// Seconds to the whole milliseconds of an activation time.
DWORD DropTimeMs(float seconds) { return static_cast<DWORD>(seconds * 1000.0f); }
}  // namespace

CAITactics_DropControl::CAITactics_DropControl(CAIPlayer* player) : CAITactics_Army(player, nullptr, kThinkInterval) {
  Activate();
}

CAITactics_DropControl::CAITactics_DropControl(SAILoad, CXxxMemStream& stream) : CAITactics_Army(kAILoad, stream) {
  SaveLoad(stream);
}

CAITactics_DropControl::~CAITactics_DropControl() {
  // The composition is owned through a handle, which gives null once the object is gone, so only a
  // live one is deleted.
  if (CAIArmyComposition* composition = m_hComposition.Get()) composition->Delete();
  m_hComposition.Clear();
}

CAIClassRegistration* CAITactics_DropControl::GetAIClassRegistration() const {
  static CAIClassRegistration* const s_pRegistration = AIFindClassRegistration(AIClassName());
  return s_pRegistration;
}

CVirtualClassType* CAITactics_DropControl::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(AIClassName());
  return s_pClassType;
}

_VirtualStruct* CAITactics_DropControl::Create(CXxxMemStream& stream) {
  return AICreateFromStream<CAITactics_DropControl>(stream);
}

CAIThink* CAITactics_DropControl::New(CAIPlayer* player) { return AINew<CAITactics_DropControl>(player, player); }

CAIArmyComposition* CAITactics_DropControl::GetComposition() const { return m_hComposition.Get(); }

// Looks the defence army up again on every call instead of remembering it, as it may be missing at
// one think and present at the next.
bool CAITactics_DropControl::EnsureComposition() {
  const CAIP_Military* military = AIGetMilitary(m_pAIPlayer);
  CAIP_Army* defence = military != nullptr ? military->GetMainBaseDefence() : nullptr;
  if (defence == nullptr) {
    // The handle is kept: it goes stale with the composition.
    if (CAIArmyComposition* composition = m_hComposition.Get()) composition->Delete();
    return false;
  }
  CAIArmyComposition* composition = m_hComposition.Get();
  // True on the first call and again after a missing defence army had the old composition deleted.
  // The queue options are set only here, at creation.
  if (composition == nullptr) {
    composition = AINew<CAIArmyComposition>(m_pAIPlayer, m_pAIPlayer, 0.0f, 0.0f, nullptr, kCompositionOnQueue, 0u);
    composition->m_Queue.dwOptions = kCompositionFlags;
    m_hComposition = CAIHandle<CAIArmyComposition>(composition);
  }
  // Binds on every call, so a defence army that has been replaced is picked up at the next think.
  composition->SetArmy(defence);
  return true;
}

void CAITactics_DropControl::Think() {
  if (!EnsureComposition()) return;
  // A first draw of 30 starts two intruders, one of 70 only the second. Times are cut to whole
  // milliseconds, so 840.5 seconds becomes 840500. The pointers are dropped: this class keeps no
  // hold on the intruders.
  if (m_bInitialised == 0) {
    m_bInitialised = 1;
    // The draws in this order: the first only decides, the times follow.
    if (m_pAIPlayer->RandomFloat(0.0f, 100.0f) < kFirstDrawBelow)
      (void)AINew<CAITactics_PlaneShift>(m_pAIPlayer, m_pAIPlayer,
                                         DropTimeMs(m_pAIPlayer->RandomFloat(kFirstLow, kFirstHigh)), false);
    (void)AINew<CAITactics_PlaneShift>(m_pAIPlayer, m_pAIPlayer,
                                       DropTimeMs(m_pAIPlayer->RandomFloat(kSecondLow, kSecondHigh)), false);
  }
  m_bWaitForLeave = 0;
}

int CAITactics_DropControl::GetDebugText(char* buffer, int size) const {
  std::string text;
  // Without a live composition the text stays empty.
  if (const CAIArmyComposition* composition = GetComposition()) composition->PrintStatus(text);
  return AICopyDebugText(text, buffer, size);
}

// Used for saving and loading alike, so changing the order of these calls changes the format.
void CAITactics_DropControl::SaveLoad(CXxxMemStream& stream) {
  SerializeValue(stream, m_dwFirstDropTime);
  SerializeValue(stream, m_dwMinInterval);
  SerializeValue(stream, m_dwRandomSpan);
  SerializeValue(stream, m_dwLastDropTime);
  SerializeValue(stream, m_dwNextDropTime);
  SerializeValue(stream, m_bInitialised);
  // The byte is a flag, so a loaded value other than 0 or 1 marks a bad record. The check comes
  // before the handles are read.
  if (!stream.IsSaving() && m_bInitialised > 1) throw CXxxException(XXX_E_BADFORMAT);
  m_hComposition.Serialize(stream);
  SerializeReference(stream, m_hDrop);
}

void CAITactics_DropControl::SerializeState(CXxxMemStream& stream) {
  // Only saving comes here: the load constructor reads.
  CAITactics_Army::SerializeState(stream);
  // Follows the base part, as the load constructor reads it.
  SaveLoad(stream);
}
