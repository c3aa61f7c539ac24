#include "ai/objects/AIP.h"

#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/memory/MemoryControl.h"
#include "core/memory/MemoryPoison.h"
#include "core/objects/XxxMemStream.h"
#include "ai/objects/AIE.h"
#include "ai/player/AIEntityRecord.h"
#include "gamedata/entities/EntityType.h"
#include "gameserver/players/PlayerRecords.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"
#include "world/entities/EntityWorldAccess.h"

CAILinkChain g_AIObjectChain;

namespace {

// The two words of the allocation header in front of the object; zeros
// when no header is found there.
void AIHeaderWords(const CAIP* object, std::uintptr_t* first, std::uintptr_t* second) {
  SXxxBlockHeader* header = XxxFindBlockHeader(dynamic_cast<void*>(const_cast<CAIP*>(object)));
  *first = header != nullptr ? reinterpret_cast<std::uintptr_t>(XxxPeekOwner(header)) : 0;
  *second = header != nullptr ? XxxPeekOwnerWord(header) : 0;
}

}  // namespace

CAIP::CAIP(const CAIP& other) : CAIMassObject(other) {
  if (other.m_pAIPlayer != nullptr) AttachTo(other.m_pAIPlayer, nullptr, false);
}

CAIP::CAIP(SAILoad, CXxxMemStream& stream) { Attach(AIRequireStreamPlayer(stream), false); }

CAIP::~CAIP() {
  while (_VElement* link = m_Elements.head) RemoveElement(static_cast<CAIElementLink*>(link)->m_pElement);
  Detach();
}

DWORD CAIP::CopyTo(void* destination) const {
  new (destination) CAIP(*this);
  return static_cast<DWORD>(sizeof(CAIP));
}

DWORD CAIP::GetSize() const { return static_cast<DWORD>(sizeof(CAIP)); }

_VirtualStruct* CAIP::Clone() const { return AINew<CAIP>(AIOwnerOf(this), *this); }

void CAIP::Init(CAIPlayer* player) { Attach(player, false); }

CAIP* CAIP::GetResPlanner1() const {
  const CAIP* manager = m_pAIPlayer != nullptr ? m_pAIPlayer->GetResMgr() : nullptr;
  return manager != nullptr && manager != this ? manager->GetResPlanner1() : nullptr;
}

CAIP* CAIP::GetResPlanner2() const {
  const CAIP* manager = m_pAIPlayer != nullptr ? m_pAIPlayer->GetResMgr() : nullptr;
  return manager != nullptr && manager != this ? manager->GetResPlanner2() : nullptr;
}

CAIP* CAIP::GetResPlanner3() const {
  const CAIP* manager = m_pAIPlayer != nullptr ? m_pAIPlayer->GetResMgr() : nullptr;
  return manager != nullptr && manager != this ? manager->GetResPlanner3() : nullptr;
}

void CAIP::Attach(CAIPlayer* player, bool noGuard) {
  CXxxMemStream* stream = player != nullptr ? player->GetCurrentArchive() : nullptr;
  AttachTo(player, stream != nullptr && !stream->IsSaving() ? stream : nullptr, noGuard);
}

void CAIP::AttachTo(CAIPlayer* player, CXxxMemStream* stream, bool noGuard) {
  if (player == nullptr) throw CXxxException(XXX_E_FAIL);
  Detach();
  m_pAIPlayer = player;
  CXxxObjectIdTable& table = player->GetObjectIdTable();
  if (stream != nullptr) {
    WriteCheckWord(*stream);
    const DWORD id = XxxReadDword(*stream);
    // The id of a saved object: one the table gave before the save.
    if (id == 0 || id >= table.nextId) throw CXxxException(XXX_E_BADFORMAT);
    // Taking a saved id gives no new one: the next id stays as saved.
    const DWORD next = table.nextId;
    m_hSelf = table.Register(this, stream, id);
    table.nextId = next;
    WriteCheckWord(*stream);
  } else {
    m_hSelf = table.Register(this, nullptr, 0);
  }
  if (noGuard) return;
  AIHeaderWords(this, &m_uGuardCopy1, &m_uGuardCopy2);
  m_dwGuard = kAIGuardWord;
  m_RegElement.owner = this;
  g_AIObjectChain.AddTail(&m_RegElement);
}

void CAIP::Detach() {
  if (m_pAIPlayer != nullptr && m_hSelf.IsValid()) m_pAIPlayer->GetObjectIdTable().Unregister(m_hSelf);
  m_hSelf = CXxxObjectHandle();
  if (m_RegElement.owner == this) {
    g_AIObjectChain.Remove(&m_RegElement);
    m_RegElement.owner = nullptr;
  }
}

bool CAIP::IsCorrupt() const {
  if (m_dwGuard == 0) return false;
  std::uintptr_t first = 0;
  std::uintptr_t second = 0;
  AIHeaderWords(this, &first, &second);
  if (m_dwGuard == kAIGuardWord && first == m_uGuardCopy1 && second == m_uGuardCopy2) return false;
  AIInternalError("IsCorrupt: the guard or the allocation header was overwritten", GetClassName());
}

void CAIP::SerializeHandle(CXxxMemStream& stream) {
  if (!stream.IsSaving()) return;
  WriteCheckWord(stream);
  XxxWriteDword(stream, m_hSelf.IsValid() ? m_hSelf.id : 0);
  WriteCheckWord(stream);
}

bool CAIP::IsSaving() const {
  const CXxxMemStream* stream = GetStream();
  return stream != nullptr && stream->IsSaving();
}

bool CAIP::IsLoading() const {
  const CXxxMemStream* stream = GetStream();
  return stream != nullptr && stream->GetMode() == CXxxMemStream::kModeReadCreate;
}

BYTE CAIP::GetPlayerSlot() const { return m_pAIPlayer != nullptr ? m_pAIPlayer->GetSlot() : 0; }

BYTE CAIP::GetRace() const { return m_pAIPlayer != nullptr ? m_pAIPlayer->GetRace() : 0; }

DWORD CAIP::GetTime() const { return m_pAIPlayer != nullptr ? m_pAIPlayer->GetClock() : 0; }

SPlayerRecord* CAIP::GetPlayerRecord() const { return m_pAIPlayer != nullptr ? m_pAIPlayer->GetPlayerRecord() : nullptr; }

const char* CAIP::GetPlayerName() const { return m_pAIPlayer != nullptr ? m_pAIPlayer->GetPlayerName() : ""; }

bool CAIP::IsSpecialSlot() const {
  const BYTE slot = GetPlayerSlot();
  return m_pAIPlayer != nullptr && (slot == kSpecialPlayerKindA || slot == kSpecialPlayerKindB);
}

SAIEntity* CAIP::GetEntityRecord(const SEntity* entity) const {
  return m_pAIPlayer != nullptr ? m_pAIPlayer->GetEntityRecord(entity) : nullptr;
}

CXxxObjectIdTable* CAIP::GetObjectIdTable() const {
  return m_pAIPlayer != nullptr ? &m_pAIPlayer->GetObjectIdTable() : nullptr;
}

CXxxMemStream* CAIP::GetStream() const { return m_pAIPlayer != nullptr ? m_pAIPlayer->GetCurrentArchive() : nullptr; }

// ---- The element chain of a part.

namespace {

// The counters an element raised.
constexpr BYTE kAICountedNone = 0;
constexpr BYTE kAICountedAllied = 1;
constexpr BYTE kAICountedHostile = 2;
constexpr BYTE kAICountedOther = 3;
// The entity kinds the type classes give.
constexpr signed char kAIMaxEntityKind = 8;
// The player types whose flag word answers the member flag, and its bit.
constexpr DWORD kAIFlaggedPlayerTypeA = 2;
constexpr DWORD kAIFlaggedPlayerTypeB = 7;
constexpr DWORD kAIMemberPlayerFlagBit = 0x4;

BYTE AICounterFor(const CAIE& element, const CAIPlayer* player) {
  const SEntity* entity = element.GetEntity();
  const bool fighting = entity != nullptr && entity->pType != nullptr && entity->pType->AttackShell != nullptr;
  if (!fighting) return kAICountedOther;
  const BYTE relation = player != nullptr ? GetPlayerRelation(entity->Owner, player->GetSlot()) : kRelationNeutral;
  switch (relation) {
    case kRelationAlly:
      return kAICountedAllied;
    case kRelationEnemy:
      return kAICountedHostile;
    case kRelationNeutral:
      return kAICountedOther;
    default:
      return kAICountedNone;
  }
}

void AISetViewMark(const CAIE& element, BYTE mark) {
  if (SAIEntity* record = element.GetRecord()) record->ucMarked = mark;
}

}  // namespace

void CAIP::AddElement(CAIE* element) {
  if (element == nullptr || element->m_pPart != nullptr) return;
  if (m_bMarked != 0) AISetViewMark(*element, 1);
  m_Elements.AddTail(&element->m_PartLink);
  element->m_PartLink.m_pChain = &m_Elements;
  element->m_pPart = this;
  element->m_ucCountedAs = AICounterFor(*element, m_pAIPlayer);
  switch (element->m_ucCountedAs) {
    case kAICountedAllied:
      ++m_dwAlliedCount;
      break;
    case kAICountedHostile:
      ++m_dwHostileCount;
      break;
    case kAICountedOther:
      ++m_dwOtherCount;
      break;
    default:
      break;
  }
}

void CAIP::RemoveElement(CAIE* element) {
  if (element == nullptr || element->m_pPart != this) return;
  switch (element->m_ucCountedAs) {
    case kAICountedAllied:
      --m_dwAlliedCount;
      break;
    case kAICountedHostile:
      --m_dwHostileCount;
      break;
    case kAICountedOther:
      --m_dwOtherCount;
      break;
    default:
      break;
  }
  element->m_ucCountedAs = kAICountedNone;
  m_Elements.Remove(&element->m_PartLink);
  element->m_PartLink.m_pChain = nullptr;
  element->m_pPart = nullptr;
  if (m_bMarked != 0) AISetViewMark(*element, 0);
}

void CAIP::MarkAll() {
  if (m_bMarked != 0) return;
  m_bMarked = 1;
  for (_VElement* link = m_Elements.head; link != nullptr; link = link->next)
    AISetViewMark(*static_cast<CAIElementLink*>(link)->m_pElement, 1);
}

void CAIP::UnmarkAll() {
  if (m_bMarked == 0) return;
  m_bMarked = 0;
  for (_VElement* link = m_Elements.head; link != nullptr; link = link->next)
    AISetViewMark(*static_cast<CAIElementLink*>(link)->m_pElement, 0);
}

BYTE CAIP::GetOwnerIndex() const {
  const auto* first = static_cast<const CAIElementLink*>(m_Elements.head);
  if (first != nullptr && first->m_pElement->GetEntity() != nullptr) return first->m_pElement->GetOwnerIndex();
  return GetPlayerSlot();
}

BYTE CAIP::GetOwnerRace() const {
  const auto* first = static_cast<const CAIElementLink*>(m_Elements.head);
  if (first == nullptr || first->m_pElement->GetEntity() == nullptr) return GetRace();
  const BYTE owner = first->m_pElement->GetOwnerIndex();
  return owner < kPlayerSlotCount ? static_cast<BYTE>(g_aPlayerRecords[owner].iRaceNumber) : GetRace();
}

bool CAIP::GetMemberPlayerFlag() const {
  const BYTE owner = GetOwnerIndex();
  if (owner >= kPlayerSlotCount) return false;
  const SPlayerRecord& record = g_aPlayerRecords[owner];
  if (record.dwSlotType != kAIFlaggedPlayerTypeA && record.dwSlotType != kAIFlaggedPlayerTypeB) return false;
  return (record.dwFlags & kAIMemberPlayerFlagBit) != 0;
}

void CAIP::SerializeMembers(CXxxMemStream& stream) {
  WriteCheckWord(stream);
  SerializeValue(stream, m_ucMemberByte);
  if (stream.IsSaving()) {
    XxxWriteDword(stream, static_cast<DWORD>(m_Elements.count));
    for (_VElement* link = m_Elements.head; link != nullptr; link = link->next) {
      const SEntity* entity = static_cast<CAIElementLink*>(link)->m_pElement->GetEntity();
      EntityId id = entity != nullptr ? entity->Id : EntityId();
      AISerializeEntityId(stream, id);
    }
    return;
  }
  const DWORD count = XxxReadDword(stream);
  if (static_cast<unsigned long long>(count) * kAIEntityIdBytes > stream.GetRemaining())
    throw CXxxException(XXX_E_STREAMREAD);
  for (DWORD i = 0; i < count; ++i) {
    EntityId id;
    AISerializeEntityId(stream, id);
    if (id.kind < 0 || id.kind > kAIMaxEntityKind || id.wId >= kEntityTableSize) throw CXxxException(XXX_E_BADFORMAT);
    RemapEntityId(g_pLoadRemap, &id);
    SEntity* entity = id.wId != 0 ? id.GetRecord() : nullptr;
    AddMember(entity != nullptr ? GetEntityRecord(entity) : nullptr);
  }
}
