// The base of every AI object that belongs to a computer player: its handle
// in the player's object-id table (the only way other AI objects refer to
// it, saved as its id), its owner, the guard that catches an overwritten
// object or allocation header, and its place in the global chain of live AI
// objects. Also the typed handle that every reference between AI objects
// is.
#pragma once

#include <cstdint>

#include "ai/objects/AICachedCast.h"
#include "ai/objects/AIMassObject.h"
#include "core/objects/XxxObjectIdTable.h"

class CAIE;
class CAIP;
class CAIPlayer;
class CXxxMemStream;
struct SAIEntity;
struct SEntity;
struct SPlayerRecord;

// The guard word of an attached object.
inline constexpr DWORD kAIGuardWord = 0xAFBFCFDFu;

// The chain of the registration elements of every live attached AI object
// of every computer player; cleared (unlinked, never deleted) at the AI's
// shutdown.
extern CAILinkChain g_AIObjectChain;

class CAIP : public CAIMassObject {
 public:
  CAIP() = default;
  // A copy of the object for the same owner, attached with a handle of its
  // own (never the original's) when the original had an owner.
  CAIP(const CAIP& other);
  // The load constructor: owner = the stream's computer player, attached
  // with the id read from the stream.
  CAIP(SAILoad, CXxxMemStream& stream);
  // Releases the handle, leaves the chain of live objects and lets its
  // elements go.
  ~CAIP() override;

  static const char* AIClassName() { return "CAIP()"; }
  DWORD CopyTo(void* destination) const override;
  DWORD GetSize() const override;
  const char* GetClassName() const override { return "CAIP()"; }
  _VirtualStruct* Clone() const override;
  DWORD GetVersion() const override { return 0; }
  // The class type and AI record of CAIMassObject.

  // The guard check: false while never attached (guard 0); false while
  // the guard holds kAIGuardWord and both copies still equal the two words
  // of the allocation header in front of the object; otherwise the
  // object's memory or its header was overwritten and the program stops
  // through the fatal-error path with the class name.
  bool IsCorrupt() const override;
  CXxxObjectHandle GetHandle() const override { return m_hSelf; }
  // Binds the object to its computer player: Attach.
  virtual void Init(CAIPlayer* player);
  // The planners of the owner's resource manager; none until it has one.
  virtual CAIP* GetResPlanner1() const;
  virtual CAIP* GetResPlanner2() const;
  virtual CAIP* GetResPlanner3() const;

  // Registers the object in the player's table: a new id, or, while the
  // player loads, the id read from its stream between two check words (0,
  // or an id the table never gave, throws 0x80048811). Unless noGuard, the
  // guard and the header's two words are taken and the object joins
  // g_AIObjectChain.
  void Attach(CAIPlayer* player, bool noGuard);
  // Gives the id back and leaves g_AIObjectChain (nothing for an object
  // that was never attached).
  void Detach();
  // Saving: check word, the id, check word (what Attach reads).
  void SerializeHandle(CXxxMemStream& stream);
  bool IsSaving() const;
  bool IsLoading() const;

  // ---- The owner's fields.
  CAIPlayer* GetAIPlayer() const { return m_pAIPlayer; }
  BYTE GetPlayerSlot() const;
  BYTE GetRace() const;
  DWORD GetTime() const;
  DWORD GetTimeSecondsPlus1() const { return GetTime() / 1000 + 1; }
  SPlayerRecord* GetPlayerRecord() const;
  const char* GetPlayerName() const;
  bool IsSpecialSlot() const;
  SAIEntity* GetEntityRecord(const SEntity* entity) const;
  CXxxObjectIdTable* GetObjectIdTable() const;
  // The owner's save or load stream; null when none runs.
  CXxxMemStream* GetStream() const;

  bool IsAttached() const { return m_dwGuard != 0; }

  // ---- The element chain of a player part: the elements it looks after
  // (not owned), counted by their owner's relation to the player.
  // Appends the element (carrying the mark while the part is marked) and
  // raises one counter: for an entity of a fighting type (one with an
  // attack entry) the one of its owner's relation (allied, hostile, other
  // for neutral; none for another value), for any other entity the other
  // count. An element in a chain already is left alone.
  void AddElement(CAIE* element);
  // Lowers the counter AddElement raised for the element (whatever the
  // relation is now), takes it out and clears its mark while marked.
  void RemoveElement(CAIE* element);
  void MarkAll();
  void UnmarkAll();
  // The race and index of the first element's owner; the player's own for
  // an empty chain.
  BYTE GetOwnerRace() const;
  BYTE GetOwnerIndex() const;
  const CAILinkChain& GetElements() const { return m_Elements; }
  DWORD GetAlliedCount() const { return m_dwAlliedCount; }
  DWORD GetHostileCount() const { return m_dwHostileCount; }
  DWORD GetOtherCount() const { return m_dwOtherCount; }
  bool IsMarked() const { return m_bMarked != 0; }
  // The default of the one-value notification of a part: nothing.
  virtual void OnPartNotification(DWORD value) {}

  // ---- Member lists (the parts that keep elements as members).
  // The base part's handle, a check word, the byte, the member count and
  // each member's entity as its 8-byte id, in chain order; reading maps
  // each id through the load's remap table and hands AddMember the record
  // of the entity now in the slot, or null when the slot's unique number
  // no longer matches. A count past the bytes throws 0x80048005, a slot
  // outside the entity table or a kind that names no entity kind
  // 0x80048811.
  void SerializeMembers(CXxxMemStream& stream);
  virtual void AddMember(SAIEntity* record) {}
  // For the owner of the first member (the player itself without
  // members): a player of type 2 or 7 answers bit 2 of its flag word.
  bool GetMemberPlayerFlag() const;
  BYTE m_ucMemberByte = 0;

  CXxxObjectHandle m_hSelf;
  CAIPlayer* m_pAIPlayer = nullptr;
  DWORD m_dwGuard = 0;
  // The two words of the allocation header in front of the object (the
  // memory control's word and its own word), pointer-sized as the header
  // is.
  std::uintptr_t m_uGuardCopy1 = 0;
  std::uintptr_t m_uGuardCopy2 = 0;
  _InternalVCE m_RegElement;
  CAILinkChain m_Elements;
  DWORD m_dwAlliedCount = 0;
  DWORD m_dwHostileCount = 0;
  DWORD m_dwOtherCount = 0;
  BYTE m_bMarked = 0;

 private:
  void AttachTo(CAIPlayer* player, CXxxMemStream* stream, bool noGuard);
};

// A handle of an AI object of class T: designates the object while the
// table entry still holds the id it was taken with; another class's object
// or none gives null.
template <typename T>
class CAIHandle {
 public:
  CAIHandle() = default;
  explicit CAIHandle(const CXxxObjectHandle& handle) : m_Handle(handle) {}
  explicit CAIHandle(const T* object) : m_Handle(object != nullptr ? object->GetHandle() : CXxxObjectHandle()) {}

  T* Get() const {
    void* object = m_Handle.GetObject();
    return object != nullptr ? AICachedCast<T>(static_cast<CAIP*>(object)) : nullptr;
  }
  bool IsValid() const { return Get() != nullptr; }
  void Clear() { m_Handle = CXxxObjectHandle(); }
  const CXxxObjectHandle& GetRaw() const { return m_Handle; }
  CXxxObjectHandle& GetRaw() { return m_Handle; }
  // The id on the player's stream (SerializeReference).
  void Serialize(CXxxMemStream& stream);

 private:
  CXxxObjectHandle m_Handle;
};

// The object a raw handle designates, as a CAIP; null when none.
inline CAIP* AIObjectOf(const CXxxObjectHandle& handle) { return static_cast<CAIP*>(handle.GetObject()); }
// The object's handle; the null handle for a null object.
inline CXxxObjectHandle GetHandle(const CAIMassObject* object) {
  return object != nullptr ? object->GetHandle() : CXxxObjectHandle();
}

#include "ai/objects/AISave.h"

template <typename T>
void CAIHandle<T>::Serialize(CXxxMemStream& stream) {
  SerializeReference(stream, m_Handle);
}
