/*
 * Binds an AI object to its computer player and undoes that bond. Attach looks for a stream the
 * player is reading from, and AttachTo registers the object in the player's id table, under the id
 * in that stream or under a new one, then takes the guard copies and links the object into the
 * global chain. Detach reverses the registration and the link; it runs in the destructor and
 * before every new attachment. SerializeHandle writes what AttachTo later reads, in the same
 * order. Most getters forward to the owner and answer 0, null, false or an empty string while
 * there is none.
 */
#include "ai/objects/AIP.h"

#include "ai/objects/AISave.h"
#include "ai/player/AIPlayer.h"
#include "core/errors/ResultCodes.h"
#include "core/errors/XxxException.h"
#include "core/memory/MemoryControl.h"
#include "core/memory/MemoryPoison.h"
#include "core/objects/XxxMemStream.h"
#include "gameserver/players/PlayerRecords.h"

CAILinkChain g_AIObjectChain;

namespace {

// The two words of the allocation header in front of the object; zeros
// when no header is found there.
void AIHeaderWords(const CAIP* object, std::uintptr_t* first, std::uintptr_t* second) {
  // The cast to void* yields the start of the complete object, which is the address the header
  // search needs.
  SXxxBlockHeader* header = XxxFindBlockHeader(dynamic_cast<void*>(const_cast<CAIP*>(object)));
  *first = header != nullptr ? reinterpret_cast<std::uintptr_t>(XxxPeekOwner(header)) : 0;
  *second = header != nullptr ? XxxPeekOwnerWord(header) : 0;
}

}  // namespace

// Only the base part is copied; the guard words, element chain, counters and mark of the copy
// start at their defaults.
CAIP::CAIP(const CAIP& other) : CAIMassObject(other) {
  // The null stream forces a new id even while the player loads; Attach would take the next id
  // from the load stream instead.
  if (other.m_pAIPlayer != nullptr) AttachTo(other.m_pAIPlayer, nullptr, false);
}

// The stream only identifies the player here; the id itself is read from the player's current
// archive.
CAIP::CAIP(SAILoad, CXxxMemStream& stream) { Attach(AIRequireStreamPlayer(stream), false); }

CAIP::~CAIP() { Detach(); }

DWORD CAIP::CopyTo(void* destination) const {
  new (destination) CAIP(*this);
  return static_cast<DWORD>(sizeof(CAIP));
}

DWORD CAIP::GetSize() const { return static_cast<DWORD>(sizeof(CAIP)); }

_VirtualStruct* CAIP::Clone() const { return AINew<CAIP>(AIOwnerOf(this), *this); }

void CAIP::Init(CAIPlayer* player) { Attach(player, false); }

CAIP* CAIP::GetResPlanner1() const {
  const CAIP* manager = m_pAIPlayer != nullptr ? m_pAIPlayer->GetResMgr() : nullptr;
  // The manager may be a CAIP that keeps this base version, so comparing it with this ends what
  // would otherwise be endless recursion.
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
  // This must come before the owner changes, because the old id has to go back to the old player's
  // table.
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
  // Without the guard an object attached for the first time keeps guard word 0, so IsCorrupt
  // passes it and IsAttached answers false, although its handle is valid.
  if (noGuard) return;
  AIHeaderWords(this, &m_uGuardCopy1, &m_uGuardCopy2);
  m_dwGuard = kAIGuardWord;
  m_RegElement.owner = this;
  g_AIObjectChain.AddTail(&m_RegElement);
}

// A second call does nothing, since the first one leaves a null handle and no element owner. The
// owner pointer and the guard word stay set.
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

// Does nothing on a reading stream, because AttachTo has already consumed these three words.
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
  // A stream that is neither saving nor in this mode makes both queries false, yet Attach would
  // still read an id from it.
  return stream != nullptr && stream->GetMode() == CXxxMemStream::kModeReadCreate;
}

BYTE CAIP::GetPlayerSlot() const { return m_pAIPlayer != nullptr ? m_pAIPlayer->GetSlot() : 0; }

BYTE CAIP::GetRace() const { return m_pAIPlayer != nullptr ? m_pAIPlayer->GetRace() : 0; }

DWORD CAIP::GetTime() const { return m_pAIPlayer != nullptr ? m_pAIPlayer->GetClock() : 0; }

SPlayerRecord* CAIP::GetPlayerRecord() const { return m_pAIPlayer != nullptr ? m_pAIPlayer->GetPlayerRecord() : nullptr; }

const char* CAIP::GetPlayerName() const { return m_pAIPlayer != nullptr ? m_pAIPlayer->GetPlayerName() : ""; }

bool CAIP::IsSpecialSlot() const {
  const BYTE slot = GetPlayerSlot();
  // GetPlayerSlot answers 0 for a missing owner as well as for slot 0, so the owner is tested
  // separately.
  return m_pAIPlayer != nullptr && (slot == kSpecialPlayerKindA || slot == kSpecialPlayerKindB);
}

SAIEntity* CAIP::GetEntityRecord(const SEntity* entity) const {
  return m_pAIPlayer != nullptr ? m_pAIPlayer->GetEntityRecord(entity) : nullptr;
}

CXxxObjectIdTable* CAIP::GetObjectIdTable() const {
  return m_pAIPlayer != nullptr ? &m_pAIPlayer->GetObjectIdTable() : nullptr;
}

CXxxMemStream* CAIP::GetStream() const { return m_pAIPlayer != nullptr ? m_pAIPlayer->GetCurrentArchive() : nullptr; }
