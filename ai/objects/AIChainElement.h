// The root of every object a computer player owns: the chain element that
// sits in the AI's chains and answers the persistent-struct protocol with
// the AI's own additions (its record in the AI class registry and the
// corruption check); the plain registered data class without owner; the
// registered chain that owns its elements; and the allocation of AI
// objects from their computer player's own memory.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

#include "ai/objects/AIClassRegistration.h"
#include "core/containers/VElementChain.h"
#include "core/objects/VirtualClassType.h"
#include "platform/win32/Win32Types.h"

class CAIPlayer;
class CXxxMemStream;

// A zero-filled block of the player's own memory for an object of the
// named class (the class is the block's memory tag); the current AI player's
// memory when player is null, the default control when there is none.
// Throws CXxxException 0x80048008 when no memory can be had.
void* AIAllocObject(CAIPlayer* player, std::size_t size, const char* className);
// Gives a block of AIAllocObject back to the control it came from.
void AIFreeObject(void* block);
// The computer player whose memory an AI object of no owner of its own
// comes from: the current AI player (the one constructing, thinking or
// loading).
CAIPlayer* AICurrentPlayer();

// Builds a T in the player's memory. T names its class with its
// AI_DECLARE_... macro.
template <typename T, typename... Args>
T* AINew(CAIPlayer* player, Args&&... args) {
  void* block = AIAllocObject(player, sizeof(T), T::AIClassName());
  try {
    return new (block) T(std::forward<Args>(args)...);
  } catch (...) {
    AIFreeObject(block);
    throw;
  }
}

// The tag of the load constructors: the object is read from the stream of
// its computer player's save.
struct SAILoad {};
inline constexpr SAILoad kAILoad{};

class CAIChainElement;
class CAIClassRegistration;

// The computer player an element's copy is made for: the owner of an
// object that has one (a CAIP), else the current AI player.
CAIPlayer* AIOwnerOf(const CAIChainElement* element);

// The per-class part of the protocol that every AI class writes the same:
// its name, size, copy, clone (in the owner's memory, through the copy
// constructor) and AI record.
#define AI_DECLARE_CLASS_PROTOCOL(Class, Name)                                     \
  static const char* AIClassName() { return Name; }                                \
  DWORD CopyTo(void* destination) const override {                                 \
    new (destination) Class(*this);                                                \
    return static_cast<DWORD>(sizeof(Class));                                      \
  }                                                                                \
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(Class)); }    \
  const char* GetClassName() const override { return Name; }                       \
  _VirtualStruct* Clone() const override { return AINew<Class>(AIOwnerOf(this), *this); } \
  CAIClassRegistration* GetAIClassRegistration() const override {                  \
    static CAIClassRegistration s_Registration(Name);                              \
    return &s_Registration;                                                        \
  }

// An AI class registered under Name in the fixed class table: the protocol
// and its class type.
#define AI_DECLARE_CLASS(Class, Name)                                              \
  AI_DECLARE_CLASS_PROTOCOL(Class, Name)                                           \
  CVirtualClassType* GetClassType() const override {                               \
    static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType(Name);  \
    return s_pClassType;                                                           \
  }

// A class that the fixed class table does not name: it saves under the
// class id of its registered base (its owner writes it as part of its own
// record) and keeps its own name and AI record.
#define AI_DECLARE_UNREGISTERED_CLASS(Class, Name) AI_DECLARE_CLASS_PROTOCOL(Class, Name)

class CAIChainElement : public _VElement {
 public:
  static constexpr DWORD kVersion = 1000;

  CAIChainElement() = default;
  CAIChainElement(const CAIChainElement& other) = default;
  CAIChainElement& operator=(const CAIChainElement&) = delete;
  ~CAIChainElement() override = default;

  static const char* AIClassName() { return "CAIChainElement"; }
  DWORD CopyTo(void* destination) const override;
  DWORD GetSize() const override;
  const char* GetClassName() const override;
  _VirtualStruct* Clone() const override;
  DWORD GetVersion() const override { return kVersion; }
  CVirtualClassType* GetClassType() const override;
  // Saving: the class id, then the object's state (SerializeState). An AI
  // object is read through its load constructor, never into an object
  // that stands: the reading modes do nothing here.
  void Serialize(CXxxMemStream& stream) override;
  // The state behind the class id, in both directions; each class writes
  // its own fields after its base's.
  virtual void SerializeState(CXxxMemStream& stream) {}
  virtual CAIClassRegistration* GetAIClassRegistration() const;
  virtual bool IsCorrupt() const { return false; }

  // The registry's creator of the class (the object from the loading
  // player's memory).
  static _VirtualStruct* Create(CXxxMemStream& stream);
};

// The plain registered AI data class without owner.
class CAIClass : public CAIChainElement {
 public:
  CAIClass() = default;
  CAIClass(const CAIClass& other) = default;

  AI_DECLARE_CLASS(CAIClass, "CAIClass")

  static _VirtualStruct* Create(CXxxMemStream& stream);
};

// The registered chain of AI elements: it owns them, saves them after its
// class id (the count and each element) and deletes them with itself.
class CAIChain : public _VElementChain {
 public:
  CAIChain() = default;
  CAIChain(const CAIChain& other) : _VElementChain(other) {}
  // Reads the count and the elements; bad data throws as
  // _VElementChain::LoadElements does, the elements read so far deleted.
  CAIChain(SAILoad, CXxxMemStream& stream);

  static const char* AIClassName() { return "CAIChain"; }
  DWORD CopyTo(void* destination) const override;
  DWORD GetSize() const override;
  const char* GetClassName() const override;
  _VirtualStruct* Clone() const override;
  CVirtualClassType* GetClassType() const override;
  void Serialize(CXxxMemStream& stream) override;
  CAIClassRegistration* GetAIClassRegistration() const;
  bool IsCorrupt() const { return false; }

  static _VirtualStruct* Create(CXxxMemStream& stream);
};

// A chain that holds elements it does not own (links that are members of
// other objects): destroying or clearing it only unlinks them.
class CAILinkChain : public _VElementChain {
 public:
  CAILinkChain() = default;
  CAILinkChain(const CAILinkChain&) = delete;
  ~CAILinkChain() override { UnlinkAll(); }
  void UnlinkAll() {
    while (head != nullptr) Remove(head);
  }
};

