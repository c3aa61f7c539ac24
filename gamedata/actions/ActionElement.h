// The base of every data-driven action element and the chain that is the
// root of every action tree. Spells, researches and conditions are trees of
// these objects, built from their definition texts (ActionDefinition.h) by
// the element factory (ActionFactory.h).
//
// An element that the factory builds while its own class is not available
// is a plain _TgActElement that keeps the element identifier and the
// converted parameters it was made from; such elements clone and compare
// with those values. Saved, every element of a class without a registration
// of its own writes only the class id of _TgActElement and comes back as an
// inert element (see SerializeTgActionChainPtr).
#pragma once

#include <vector>

#include "core/containers/VElementChain.h"
#include "core/objects/VirtualStruct.h"
#include "core/containers/XxxString.h"
#include "platform/win32/Win32Types.h"

class CXxxMemStream;
class CStringBuffer;
class CMap;
struct SEntity;
struct SActionContext;
class _TgActElement;

// A reference parameter: the further 32-bit value and the dwUniqueId of an
// entity type; (0, 0) is no reference.
struct SActionRef {
  DWORD dwValue = 0;
  DWORD dwUniqueId = 0;

  bool operator==(const SActionRef& other) const {
    return dwValue == other.dwValue && dwUniqueId == other.dwUniqueId;
  }
};

// A text parameter of an element definition: {"first",n,"second"}, where a
// question mark stands for a space.
struct SActionTextParam {
  int iNumber = 0;
  CXxxString strSecond;
  DWORD dwExtra1 = 0;
  DWORD dwExtra2 = 0;
  CXxxString strFirst;

  SActionTextParam() = default;
  // Reads a definition word of at most iLength characters (the word need not
  // end with a zero). A word that has no closing quote for its first text,
  // or a comma that is not followed by a number and a quoted second text,
  // throws CActionDefinitionException (0x80048811) with the reason.
  SActionTextParam(const char* pszWord, int iLength);

  bool operator==(const SActionTextParam& other) const;
};

// The kinds of element parameters, as the factory's table spells them.
enum EActionParamKind : char {
  kActionParamFloat = 'F',
  kActionParamInteger = 'I',
  kActionParamReference = 'R',
  kActionParamElement = 'E',
  kActionParamText = 'T',
};

// One converted parameter. An element parameter owns its element.
struct SActionParam {
  char cKind = kActionParamInteger;
  float fValue = 0.0f;
  int iValue = 0;
  SActionRef ref;
  _TgActElement* pElement = nullptr;
  SActionTextParam text;
};

// The converted parameters of one element, in definition order. The list
// owns the elements of its element parameters: copies clone them, the
// destructor deletes them.
class CActionParamList {
 public:
  CActionParamList() = default;
  CActionParamList(const CActionParamList& other);
  CActionParamList& operator=(const CActionParamList&) = delete;
  ~CActionParamList();

  int GetCount() const { return static_cast<int>(m_Params.size()); }
  SActionParam& operator[](int i) { return m_Params[static_cast<size_t>(i)]; }
  const SActionParam& operator[](int i) const { return m_Params[static_cast<size_t>(i)]; }

  void AddFloat(float value);
  void AddInteger(int value);
  void AddReference(const SActionRef& ref);
  // The list takes the element over (null is kept as an empty parameter).
  void AddElement(_TgActElement* element);
  void AddText(const SActionTextParam& text);
  // Hands the element of parameter i to the caller; the list keeps null.
  _TgActElement* TakeElement(int i);

  // Kinds, values and (recursively) elements equal.
  bool IsSameAs(const CActionParamList& other) const;
  void Save(CXxxMemStream& stream) const;
  // Throws CXxxException 0x80048811 for a kind it does not know and the
  // stream's error for data that ends early.
  void Load(CXxxMemStream& stream);

 private:
  std::vector<SActionParam> m_Params;
};

// The output of AddToList: the caller's array of element pointers, its
// count and its room.
struct SActionElementList {
  _TgActElement** ppElements = nullptr;
  int iCount = 0;
  int iCapacity = 0;
};

class _TgActElement : public _VElement {
 public:
  static constexpr DWORD kVersion = 1000;

  _TgActElement() = default;
  // An element of the identifier with these parameters (taken over; null for
  // none).
  _TgActElement(int iElementId, CActionParamList* pParams);
  _TgActElement(const _TgActElement& other);
  _TgActElement& operator=(const _TgActElement&) = delete;
  ~_TgActElement() override;

  XXX_DECLARE_VIRTUAL_STRUCT(_TgActElement, "_TgActElement")

  // Writes the class identifier only; nothing in the loading modes (loading
  // goes through the registry's creators).
  void Serialize(CXxxMemStream& stream) override;
  // The registry's creator: an inert element; reads nothing.
  static _VirtualStruct* Create(CXxxMemStream& stream);

  // Runs the element against a context. The base does nothing.
  virtual DWORD Execute(SActionContext* pContext);
  // The hooks; the base's do nothing.
  virtual void Refresh();
  virtual void CollectInfo(void* pInfo);
  virtual void Describe(CStringBuffer* pText, DWORD dwFlags, SEntity* pEntity);
  virtual DWORD ModifyValues(float* pValues);
  virtual void SwitchOn(SEntity* pEntity);
  virtual void SwitchOff(SEntity* pEntity);
  virtual void CollectTargets(void* pQuery, float* pRange, CMap* pMap, const float* pPosition,
                              SEntity* pCaster, SEntity* pTarget);
  // Whether executing the element against the target would have an effect.
  // The base answers false.
  virtual bool CanApply(SEntity* pCaster, SEntity* pTarget);
  // Stores this element at the list's count and counts it; a full list is
  // left as it is. Returns the list.
  virtual SActionElementList* AddToList(SActionElementList* pList);
  // This element when its class name is exactly pszName, else null.
  virtual _TgActElement* FindByName(const char* pszName);

  int GetElementId() const { return m_iElementId; }
  const CActionParamList* GetParams() const { return m_pParams; }

  // Same class name, element identifier and parameters; chains also compare
  // their kind and their elements in order.
  virtual bool IsSameAs(const _TgActElement& other) const;

  DWORD dwReserved = 0;

 protected:
  int m_iElementId = 0;
  CActionParamList* m_pParams = nullptr;
};

class _TgActionChain : public _TgActElement {
 public:
  static constexpr DWORD kVersion = 10001;

  _TgActionChain() = default;
  // A chain with the other's kind and clones of its elements.
  _TgActionChain(const _TgActionChain& other);
  _TgActionChain& operator=(const _TgActionChain&) = delete;
  ~_TgActionChain() override = default;

  XXX_DECLARE_VIRTUAL_STRUCT(_TgActionChain, "_TgActionChain")

  DWORD GetVersion() const override;
  // Class identifier, then the chain content (SerializeChainContent).
  void Serialize(CXxxMemStream& stream) override;
  // The registry's creator: a new chain with the content read from the
  // stream.
  static _VirtualStruct* Create(CXxxMemStream& stream);
  // The chain kind, then the children as a _VElementChain: its class id,
  // the count and each child's Serialize. Saving writes; loading (any
  // reading mode) replaces the children by the ones read, each made by the
  // registry's creator of its class id; the null id gives no child. A
  // stream that ends early fails with 0x80048005 (also a count whose
  // children the bytes left cannot hold, before anything is made), an id
  // that names no registered class with 0x80048811; after a failure the
  // chain is as it was.
  void SerializeChainContent(CXxxMemStream& stream);

  // Clears total A, total B, the result flags and the flag byte of the
  // context (offsets 68 to 83), then runs every child from head to tail
  // through ThinkShell, taking each child's next link before running it.
  // Answers the last child's value (0 when empty).
  DWORD Execute(SActionContext* pContext) override;

  // Forwarding to the elements, head first.
  void Refresh() override;
  void CollectInfo(void* pInfo) override;
  void Describe(CStringBuffer* pText, DWORD dwFlags, SEntity* pEntity) override;
  // Nothing for a null chain.
  static void DescribeChain(_TgActionChain* pChain, CStringBuffer* pText, DWORD dwFlags,
                            SEntity* pEntity);
  // The first element only; 0 for an empty chain.
  DWORD ModifyValues(float* pValues) override;
  void SwitchOn(SEntity* pEntity) override;
  void SwitchOff(SEntity* pEntity) override;
  void CollectTargets(void* pQuery, float* pRange, CMap* pMap, const float* pPosition, SEntity* pCaster,
                      SEntity* pTarget) override;
  // True as soon as one child answers true (the rest are not asked).
  bool CanApply(SEntity* pCaster, SEntity* pTarget) override;
  // The chain itself, then every child's AddToList in order (pre-order).
  SActionElementList* AddToList(SActionElementList* pList) override;
  // Records this chain in g_pLastSearchedChain, then asks every child in
  // order and answers the first element found (null when none). The chain
  // that directly holds the element found is left in g_pLastSearchedChain.
  _TgActElement* FindByName(const char* pszName) override;
  // Walks n elements from the head; when an element is there, the result of
  // its ModifyValues, otherwise the number of elements walked.
  DWORD CallAtPosition(int n, float* pValues);
  // The element at position n, null past the end.
  _TgActElement* GetElementAt(int n) const;
  // Deletes this chain's elements, takes the other's kind and appends clones
  // of its elements in order.
  void CopyFrom(const _TgActionChain& other);

  // Appends an element (null is ignored); the chain owns it from then on.
  void AddElement(_TgActElement* pElement);
  int GetCount() const { return m_Elements.count; }

  bool IsSameAs(const _TgActElement& other) const override;

  _VElementChain m_Elements;
  DWORD dwChainKind = 0;
};

// Deletes the chain that pChain holds, with its elements, and sets the
// pointer to null; nothing when it is already null.
void DeleteActionChain(_TgActionChain** ppChain);

// The chain that the last FindByName of a chain searched (the chain that
// holds the element it found, when it found one).
extern _TgActionChain* g_pLastSearchedChain;

// Replaces an element that is not a chain by a new chain (kind 0) holding
// it; a null pointer and a chain are left as they are.
void EnsureChain(_TgActElement** ppElement);

// Saves or loads an owned chain pointer. Saving: EnsureChain, then a 32-bit
// presence flag (1 or 0) and, when set, the chain content. Loading: the
// flag; 0 makes the pointer null (an owned chain is deleted); 1 reads the
// content into a new chain (mode 3) or into the held chain (other reading
// modes; a new one when none is held). A flag other than 0 or 1 fails with
// 0x80048811, the content's failures are those of SerializeChainContent;
// after a failure the pointer is null in mode 3 and nothing was kept of the
// half-read tree.
void SerializeTgActionChainPtr(_TgActElement** ppChain, CXxxMemStream& stream);
void SerializeTgActionChainPtr(_TgActionChain** ppChain, CXxxMemStream& stream);

// Stand-ins: an element of a class that the fixed class table cannot name
// (adding a name would move the class ids of every saved game) saves as a
// chain whose kind carries a mark in its high 16 bits and one value of the
// element in its low 16 bits, its children holding what the element owns.
// When a chain's child loads as a chain of a registered mark, the loader
// makes the element from that chain (taking its children) and the element
// takes the chain's place; a mark without a loader leaves the chain.
inline constexpr DWORD kStandInMarkMask = 0xFFFF0000u;
using PFN_STANDINLOADER = _TgActElement* (*)(_TgActionChain& chain, DWORD dwValue);
// Registers the loader of a mark (its low 16 bits are ignored); a null
// loader removes it. At most four marks; the previous loader is answered.
PFN_STANDINLOADER SetStandInLoader(DWORD dwMark, PFN_STANDINLOADER pfnLoader);

// The value elements: persistent constants that are not action elements.
// Item elements copy their payload (GetPayloadSize bytes) into the action
// context. Sizes are those of their 32-bit images: a type word and the
// payload (8, 8, 6 and 5 bytes). They have no registration: their class
// type is the one of _VirtualStruct and they save as the null class id, so
// that they load as null.
class _VValueElement : public _VirtualStruct {
 public:
  // Writes the image: a zero type word, then the payload.
  DWORD CopyTo(void* destination) const override;
  CVirtualClassType* GetClassType() const override;
  // The null class id alone (saving modes); nothing when loading.
  void Serialize(CXxxMemStream& stream) override;
  virtual const void* GetPayload() const = 0;
  DWORD GetPayloadSize() const { return GetSize() - 4; }
};

template <typename T, DWORD kImageSize, const char* const* kName>
class _VValue : public _VValueElement {
 public:
  _VValue() = default;
  explicit _VValue(T value) : tValue(value) {}
  DWORD GetSize() const override { return kImageSize; }
  const char* GetClassName() const override { return *kName; }
  _VirtualStruct* Clone() const override { return XxxNewStruct<_VValue>(0, tValue); }
  const void* GetPayload() const override { return &tValue; }
  T tValue{};
};

inline constexpr const char* kVFloatName = "_VFLOAT";
inline constexpr const char* kVDwordName = "_VDWORD";
inline constexpr const char* kVWordName = "_VWORD";
inline constexpr const char* kVByteName = "_VBYTE";
using _VFLOAT = _VValue<float, 8, &kVFloatName>;
using _VDWORD = _VValue<DWORD, 8, &kVDwordName>;
using _VWORD = _VValue<WORD, 6, &kVWordName>;
using _VBYTE = _VValue<BYTE, 5, &kVByteName>;
