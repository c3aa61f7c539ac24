#include "ai/bases/AIBase.h"

#include <cstdio>

#include "ai/army/AIArmy.h"
#include "ai/army/AIMassCenter.h"
#include "ai/army/AIMilitary.h"
#include "ai/bases/AIBaseList.h"
#include "ai/economy/AIEconomyFacts.h"
#include "ai/objects/AISave.h"
#include "ai/player/AIEntityRecord.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/objects/XxxMemStream.h"
#include "gamedata/entities/EntityType.h"
#include "world/entities/Entity.h"

// ---- Membership and building elements.

CAIE_BaseMember::CAIE_BaseMember(SAIEntity* record, SEntity* entity) : CAIE(nullptr) {
  m_pRecord = record;
  m_pEntity = entity;
}

CAIE_BaseMember::~CAIE_BaseMember() {
  if (m_pBase != nullptr) m_pBase->RemoveMember(this);
}

CAIP* CAIE_BaseMember::GetBase() const { return m_pBase; }

CAIE_Building::CAIE_Building(CAIP_BaseList* list, SAIEntity* record, SEntity* entity) : CAIE(nullptr), m_pList(list) {
  m_pRecord = record;
  m_pEntity = entity;
  CAIPlayer* player = list != nullptr ? list->GetAIPlayer() : nullptr;
  m_pMember = AINew<CAIE_BaseMember>(player, record, entity);
  if (list != nullptr) list->AddElement(this);
}

CAIE_Building::~CAIE_Building() {
  if (m_pPart != nullptr) m_pPart->RemoveElement(this);
  CAIE_BaseMember* member = m_pMember;
  m_pMember = nullptr;
  if (member != nullptr) member->Delete();
}

CAIP* CAIE_Building::GetBase() const { return m_pMember != nullptr ? m_pMember->GetBase() : nullptr; }

bool CAIE_Building::IsComplete() const {
  const SAIEconomyFacts& facts = AIGetEconomyFacts();
  if (m_pEntity == nullptr || facts.pfnConstructionProgress == nullptr) return true;
  const float progress = facts.pfnConstructionProgress(m_pEntity);
  return progress < 0.0f || progress >= 100.0f;
}

void CAIE_Building::Init() {
  if (m_pList != nullptr) m_pList->ClassifyBuilding(this);
}

// ---- The common base part.

void CAIP_BaseStd::Construct(CAIPlayer* player) {
  m_pAIPlayer = player;
  m_ReachTimer.Init(player, kAIBaseReachPeriod);
  m_mpPos = MapPos();
}

CAIP_BaseStd::CAIP_BaseStd(CAIPlayer* player, const char* name, DWORD flags) {
  Construct(player);
  Attach(player, false);
  m_dwFlags = flags;
  if (name != nullptr) m_sName = name;
}

CAIP_BaseStd::CAIP_BaseStd(SAILoad, CAIPlayer* player) {
  Construct(player);
  CXxxMemStream* stream = player->GetCurrentArchive();
  if (stream == nullptr || stream->IsSaving()) throw CXxxException(XXX_E_BADFORMAT);
  Attach(player, false);
}

CAIP_BaseStd::~CAIP_BaseStd() {
  while (m_Elements.head != nullptr) {
    auto* member = static_cast<CAIE_BaseMember*>(static_cast<CAIElementLink*>(m_Elements.head)->m_pElement);
    RemoveMember(member);
  }
}

MapPos* CAIP_BaseStd::GetMapPos(MapPos* out) const {
  *out = m_mpPos;
  return out;
}

CellPos* CAIP_BaseStd::xmGetPos(CellPos* out) const {
  *out = m_mpPos.sp;
  return out;
}

void CAIP_BaseStd::SetPosition(const MapPos& pos) { m_mpPos = pos; }

void CAIP_BaseStd::SaveLoad(CXxxMemStream& stream) {
  WriteCheckWord(stream);
  SerializeText(stream, m_sName);
  SerializeValue(stream, m_dwFlags);
  AISerializeMapPosition(stream, m_mpPos);
  SerializeValue(stream, m_fRadius);
  SerializeMembers(stream);
}

void CAIP_BaseStd::AddMember(CAIE_BaseMember* member) {
  if (member == nullptr) return;
  if (member->m_pBase == this) return;
  if (member->m_pBase != nullptr) member->m_pBase->RemoveMember(member);
  AddElement(member);
  member->m_pBase = this;
}

void CAIP_BaseStd::RemoveMember(CAIE_BaseMember* member) {
  if (member == nullptr || member->m_pBase != this) return;
  RemoveElement(member);
  member->m_pBase = nullptr;
  if (m_pRepresentative == member) m_pRepresentative = nullptr;
}

void CAIP_BaseStd::AddMember(SAIEntity* record) {
  if (record == nullptr) return;
  CAIP_BaseList* list = AIGetBaseList(m_pAIPlayer);
  if (list == nullptr) return;
  // A base names only buildings of its own player's view.
  if (record->pAIPlayer != m_pAIPlayer) throw CXxxException(XXX_E_BADFORMAT);
  CAIE_Building* building = list->RegisterBuilding(record, false);
  if (building != nullptr) AddMember(building->GetMember());
}

CAIE_BaseMember* CAIP_BaseStd::GetFirstMember() const {
  return m_Elements.head != nullptr
             ? static_cast<CAIE_BaseMember*>(static_cast<CAIElementLink*>(m_Elements.head)->m_pElement)
             : nullptr;
}

CAIE_BaseMember* CAIP_BaseStd::GetMainBuilding() const {
  for (_VElement* link = m_Elements.head; link != nullptr; link = link->next) {
    auto* member = static_cast<CAIE_BaseMember*>(static_cast<CAIElementLink*>(link)->m_pElement);
    const SEntity* entity = member->GetEntity();
    if (entity != nullptr && entity->pType != nullptr && (entity->pType->dwFlags & kAIMainBuildingFlag) != 0)
      return member;
  }
  return nullptr;
}

CAIE_BaseMember* CAIP_BaseStd::GetMainOrFirst() const {
  CAIE_BaseMember* main = GetMainBuilding();
  return main != nullptr ? main : GetFirstMember();
}

float CAIP_BaseStd::DistanceTo(const MapPos& pos, BYTE* reached) const {
  if (reached != nullptr) *reached = 1;
  return xmGetDistFromPos(pos);
}

// ---- Own bases.

CAIP_Base::CAIP_Base(CAIPlayer* player, const char* name, DWORD flags) : CAIP_BaseStd(player, name, flags) {
  m_PointTimer.Init(player, kAIBasePointPeriod);
  m_CentreTimer.Init(player, kAIBaseCentrePeriod);
  m_bNew = 1;
  ++m_dwArmyCounter;
  if (CAIP_Military* military = AIGetMilitary(player)) {
    char armyName[300];
    std::snprintf(armyName, sizeof(armyName), "%s  %u.LobbyArmy", m_sName.c_str(), m_dwArmyCounter);
    if (CAIP_Army* army = military->CreateArmy(armyName)) m_hLobbyArmy = army->GetHandle();
  }
  player->OnNewBase(GetHandle());
}

CAIP_Base::CAIP_Base(SAILoad, CAIPlayer* player) : CAIP_BaseStd(kAILoad, player) {
  m_PointTimer.Init(player, kAIBasePointPeriod);
  m_CentreTimer.Init(player, kAIBaseCentrePeriod);
}

void CAIP_Base::SaveLoad(CXxxMemStream& stream) {
  CAIP_BaseStd::SaveLoad(stream);
  AISerializeMapPosition(stream, m_mpFront);
  AISerializeMapPosition(stream, m_mpRear);
  SerializeValue(stream, m_dwArmyCounter);
  SerializeValue(stream, m_dwArmyWord);
  SerializeValue(stream, m_bNew);
  for (DWORD& word : m_adwWords) SerializeValue(stream, word);
  SerializeReference(stream, m_hLobbyArmy);
  SerializeReference(stream, m_hArmy2);
  SerializeReference(stream, m_hArmy3);
}

void CAIP_Base::RemoveMember(CAIE_BaseMember* member) {
  if (member == nullptr || member->m_pBase != this) return;
  CAIP_BaseStd::RemoveMember(member);
  if (m_pFounder != nullptr && m_pFounder->GetBaseElement() == member) m_pFounder = nullptr;
  if (GetMemberCount() == 0 && (m_dwFlags & kAIBaseKeepEmpty) == 0)
    if (CAIP_BaseList* list = AIGetBaseList(m_pAIPlayer)) list->RemoveBase(this);
}

CAIP* CAIP_Base::GetLobbyArmy() const { return AIObjectOf(m_hLobbyArmy); }

DWORD CAIP_Base::CountMembers(const SEntityType* type) const {
  if (type == nullptr) return GetMemberCount();
  DWORD count = 0;
  for (_VElement* link = m_Elements.head; link != nullptr; link = link->next) {
    const SEntity* entity = static_cast<CAIElementLink*>(link)->m_pElement->GetEntity();
    if (entity != nullptr && entity->pType != nullptr &&
        entity->pType->etiIndex.dwUniqueId == type->etiIndex.dwUniqueId)
      ++count;
  }
  return count;
}

// ---- Base plans.

CAIP_BasePlan::CAIP_BasePlan(CAIPlayer* player, const MapPos& pos, const SEntityType* type)
    : CAIP_BaseStd(player, "BasePlan", 0), m_pType(type) {
  m_mpPos = pos;
}

CAIP_BasePlan::CAIP_BasePlan(SAILoad, CAIPlayer* player) : CAIP_BaseStd(kAILoad, player) {}

void CAIP_BasePlan::SaveLoad(CXxxMemStream& stream) {
  CAIP_BaseStd::SaveLoad(stream);
  SerializeEntityType(stream, m_pType);
}

// ---- Neutral bases.

CAIP_BasePNeutral::CAIP_BasePNeutral(CAIPlayer* player, const char* name, DWORD flags)
    : CAIP_BaseStd(player, name, flags) {
  m_Power.Reset();
}

CAIP_BasePNeutral::CAIP_BasePNeutral(SAILoad, CAIPlayer* player) : CAIP_BaseStd(kAILoad, player) { m_Power.Reset(); }

void CAIP_BasePNeutral::TakePower(const CAIMilitaryPower& power) {
  m_Power = power;
  m_bHasPower = 1;
}
