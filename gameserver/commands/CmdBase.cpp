#include "gameserver/commands/CmdBase.h"

namespace {

constexpr const char* kCommandTypeNames[kCommandTypeCount] = {
    "eCmdInvalid",       "eCmdActivateWeapon",
    "eCmdAttack",        "eCmdBuild",
    "eCmdBuildWall2",    "eCmdCancelProduction",
    "eCmdFormation",     "eCmdMove",
    "eCmdGarrison",      "eCmdHarvest",
    "eCmdHoldPosition",  "eCmdProduce",
    "eCmdSelfKill",      "eCdmSetAggression",
    "eCmdSetRally",      "eCmdSetWeaponTargetingMode",
    "eCmdStop",          "eCmdUnGarrison",
    "eCmdPatrol",        "eCmdSetAutoCast",
    "eCmdSetAutoRepair", "eCmdWaitForBuildingSite",
    "eCmdSetRelation",   "eCmdSetNation",
    "eCmdBaseRelation",  "eCmdPassiveMove",
    "eCmdPickupItem",    "eCmdPause",
};

}  // namespace

const char* GetCommandTypeName(DWORD type) {
  const DWORD low = type & 0xFFu;
  return low < static_cast<DWORD>(kCommandTypeCount) ? kCommandTypeNames[low] : nullptr;
}

CmdBase::CmdBase(CommandControl* control, BYTE player, const Complexid* target, BYTE param, DWORD flags)
    : CThinker(control), m_cPlayer(player), m_dwFlags(flags), m_cParam(param) {
  if (target != nullptr) m_Target = *target;
  m_dwSerial = control != nullptr ? control->TakeSerial() : 0;
  RiseFrame = XxxGetGameServerFrame();
}

bool CmdBase::ExecuteOnEntity(SEntity*) { return false; }

bool CmdBase::IsSameAs(const CmdBase* other) const {
  if (other == nullptr) return false;
  if (other == this) return true;
  return GetType() == other->GetType() && m_Target.Equals(other->m_Target) &&
         (m_dwFlags & ~kCmdFlagNext) == (other->m_dwFlags & ~kCmdFlagNext);
}

LONG CmdBase::Release(SEntity*) {
  if (m_iRefCount == 0) return 0;
  const LONG left = --m_iRefCount;
  if (left == 0) delete this;
  return left;
}

namespace {
CommandControl* g_pCommandControl = nullptr;
}  // namespace

CommandControl* GetCommandControl() { return g_pCommandControl; }

CommandControl::CommandControl(ThinkerControl* parent) : ThinkerControl("CommandControl", parent, nullptr) {
  g_pCommandControl = this;
}

CommandControl::~CommandControl() {
  // The commands go before the control's pointer does.
  DeleteAll();
  if (g_pCommandControl == this) g_pCommandControl = nullptr;
}

CmdBase* CommandControl::FindBySerial(DWORD serial) const {
  if (serial == 0) return nullptr;
  for (CThinker* thinker = firstThinker; thinker != nullptr; thinker = thinker->GetNextInControl()) {
    CmdBase* command = dynamic_cast<CmdBase*>(thinker);
    if (command != nullptr && command->m_dwSerial == serial) return command;
  }
  return nullptr;
}
