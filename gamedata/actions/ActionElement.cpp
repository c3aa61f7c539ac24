// The base action element, its parameters and the action chain.
#include "gamedata/actions/ActionElement.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/errors/ResultCodes.h"
#include "core/objects/VirtualClassType.h"
#include "core/errors/XxxException.h"
#include "core/objects/XxxMemStream.h"
#include "platform/win32/Win32Error.h"
#include "gamedata/actions/ActionFactory.h"

namespace {

// The most parameters a loaded element may have; the longest parameter list
// of the factory has eleven.
constexpr DWORD kMaxLoadedParams = 64;

const CVirtualClassCreator s_ElementCreator("_TgActElement", &_TgActElement::Create);
const CVirtualClassCreator s_ChainCreator("_TgActionChain", &_TgActionChain::Create);

// The lengths are compared first, so memcmp stays inside both texts and a zero byte within a text
// counts like other characters.
bool SameText(const CXxxString& a, const CXxxString& b) {
  return a.GetLength() == b.GetLength() && std::memcmp(a.GetText(), b.GetText(), static_cast<size_t>(a.GetLength())) == 0;
}

// Characters from..to of the word with every question mark made a space.
CXxxString TextWithSpaces(const char* from, const char* to) {
  CXxxString text(from, static_cast<int>(to - from));
  text.ReplaceChar('?', ' ', 0, text.GetLength(), true);
  return text;
}

// from must not lie beyond end, as the difference becomes an unsigned size. Null means there is no
// quote before end; the word need not be zero-terminated.
const char* FindQuote(const char* from, const char* end) {
  const void* found = std::memchr(from, '"', static_cast<size_t>(end - from));
  return static_cast<const char*>(found);
}

void SaveText(CXxxMemStream& stream, const CXxxString& text) {
  XxxWriteDword(stream, static_cast<DWORD>(text.GetLength()));
  stream.Write(text.GetText(), static_cast<DWORD>(text.GetLength()));
}

void LoadText(CXxxMemStream& stream, CXxxString& text) {
  const DWORD length = XxxReadDword(stream);
  stream.EnsureReadable(length);
  const BYTE* chars = stream.ReadPointer(length);
  text.Assign(reinterpret_cast<const char*>(chars), static_cast<int>(length));
}

bool SameElement(const _TgActElement* a, const _TgActElement* b) {
  // Two absent elements count as equal, an absent and a present one do not.
  if (a == nullptr || b == nullptr) return a == b;
  return a->IsSameAs(*b);
}

}  // namespace

CActionDefinitionException::CActionDefinitionException(const char* pszText) : CXxxException(XXX_E_BADFORMAT) {
  // Passing the text as an argument to "%s" keeps percent signs in it from being read as format
  // codes; a longer text is cut to fit.
  std::snprintf(text, sizeof(text), "%s", pszText);
}

void CActionDefinitionException::UpdateText() { SetLastError(code); }

void ThrowActionDefinitionError(const char* format, ...) {
  char message[CXxxException::kTextSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof(message), format, args);
  va_end(args);
  throw CActionDefinitionException(message);
}

// ---------------------------------------------------------------------------
// SActionTextParam

SActionTextParam::SActionTextParam(const char* pszWord, int iLength) {
  // For ("Fire?ball",12,"a?b") strFirst becomes "Fire ball", iNumber 12 and strSecond "a b". The
  // word is bounded by its length, not by a terminating zero.
  const char* pos = pszWord;
  const char* const end = pszWord + (iLength > 0 ? iLength : 0);
  while (pos < end && *pos == ' ') ++pos;
  if (end - pos < 2) ThrowActionDefinitionError("text parameter \"%.*s\" is too short", iLength, pszWord);
  pos += 2;  // the brace and the opening quote
  const char* close = FindQuote(pos, end);
  if (close == nullptr) {
    ThrowActionDefinitionError("text parameter \"%.*s\" has no closing quote", iLength, pszWord);
  }
  strFirst = TextWithSpaces(pos, close);
  pos = close + 1;
  // A word with one quoted text is complete here; iNumber and strSecond keep their initial values.
  if (pos >= end || *pos != ',') return;
  ++pos;
  // Starts at pos so that the quote search below has a defined start even if no number is
  // consumed.
  const char* afterNumber = pos;
  iNumber = ActionParseInteger(pos, end, &afterNumber);
  const char* open = FindQuote(afterNumber, end);
  close = open != nullptr ? FindQuote(open + 1, end) : nullptr;
  if (close == nullptr) {
    ThrowActionDefinitionError("text parameter \"%.*s\" has no quoted second text after its comma", iLength,
                               pszWord);
  }
  strSecond = TextWithSpaces(open + 1, close);
}

bool SActionTextParam::operator==(const SActionTextParam& other) const {
  return iNumber == other.iNumber && dwExtra1 == other.dwExtra1 && dwExtra2 == other.dwExtra2 &&
         SameText(strFirst, other.strFirst) && SameText(strSecond, other.strSecond);
}

// ---------------------------------------------------------------------------
// CActionParamList

CActionParamList::CActionParamList(const CActionParamList& other) : m_Params(other.m_Params) {
  // The vector copy brought over the other list's raw pointers. They are cleared and then replaced
  // by clones, because each list deletes its own elements and a shared pointer would be deleted
  // twice.
  for (SActionParam& param : m_Params) param.pElement = nullptr;
  for (size_t i = 0; i < m_Params.size(); ++i) {
    const _TgActElement* element = other.m_Params[i].pElement;
    if (element != nullptr) m_Params[i].pElement = static_cast<_TgActElement*>(element->Clone());
  }
}

CActionParamList::~CActionParamList() {
  for (SActionParam& param : m_Params) {
    if (param.pElement != nullptr) param.pElement->Delete();
  }
}

void CActionParamList::AddFloat(float value) {
  SActionParam& param = m_Params.emplace_back();
  param.cKind = kActionParamFloat;
  param.fValue = value;
}

void CActionParamList::AddInteger(int value) {
  SActionParam& param = m_Params.emplace_back();
  param.cKind = kActionParamInteger;
  param.iValue = value;
}

void CActionParamList::AddReference(const SActionRef& ref) {
  SActionParam& param = m_Params.emplace_back();
  param.cKind = kActionParamReference;
  param.ref = ref;
}

void CActionParamList::AddElement(_TgActElement* element) {
  // The list owns the element from the call on, even when growing the vector fails; the caller
  // must not delete it after an exception.
  try {
    SActionParam& param = m_Params.emplace_back();
    param.cKind = kActionParamElement;
    param.pElement = element;
  } catch (...) {
    if (element != nullptr) element->Delete();
    throw;
  }
}

void CActionParamList::AddText(const SActionTextParam& text) {
  SActionParam& param = m_Params.emplace_back();
  param.cKind = kActionParamText;
  param.text = text;
}

_TgActElement* CActionParamList::TakeElement(int i) {
  // The caller becomes the owner. The parameter stays in the list with a null element, so the
  // positions of the others do not shift. i must be a valid index, as it is not checked.
  _TgActElement* element = m_Params[static_cast<size_t>(i)].pElement;
  m_Params[static_cast<size_t>(i)].pElement = nullptr;
  return element;
}

bool CActionParamList::IsSameAs(const CActionParamList& other) const {
  if (m_Params.size() != other.m_Params.size()) return false;
  for (size_t i = 0; i < m_Params.size(); ++i) {
    const SActionParam& a = m_Params[i];
    const SActionParam& b = other.m_Params[i];
    if (a.cKind != b.cKind) return false;
    switch (a.cKind) {
      case kActionParamFloat:
        // Compares the bits, not the values: 0.0 and -0.0 differ, while a NaN equals one with the
        // same bits.
        if (std::memcmp(&a.fValue, &b.fValue, sizeof(float)) != 0) return false;
        break;
      case kActionParamInteger:
        if (a.iValue != b.iValue) return false;
        break;
      case kActionParamReference:
        if (!(a.ref == b.ref)) return false;
        break;
      case kActionParamElement:
        if (!SameElement(a.pElement, b.pElement)) return false;
        break;
      default:
        if (!(a.text == b.text)) return false;
        break;
    }
  }
  return true;
}

void CActionParamList::Save(CXxxMemStream& stream) const {
  // Layout: the count, then for each parameter one kind byte and its data, in the order Load
  // expects. A list holding one integer takes 4 + 1 + 4 = 9 bytes.
  XxxWriteDword(stream, static_cast<DWORD>(m_Params.size()));
  for (const SActionParam& param : m_Params) {
    const BYTE kind = static_cast<BYTE>(param.cKind);
    stream.Write(&kind, 1);
    switch (param.cKind) {
      case kActionParamFloat:
        stream.Write(&param.fValue, 4);
        break;
      case kActionParamInteger:
        XxxWriteDword(stream, static_cast<DWORD>(param.iValue));
        break;
      case kActionParamReference:
        XxxWriteDword(stream, param.ref.dwValue);
        XxxWriteDword(stream, param.ref.dwUniqueId);
        break;
      case kActionParamElement:
        CVirtualClassType::SaveObject(param.pElement, stream);
        break;
      default:
        XxxWriteDword(stream, static_cast<DWORD>(param.text.iNumber));
        XxxWriteDword(stream, param.text.dwExtra1);
        XxxWriteDword(stream, param.text.dwExtra2);
        SaveText(stream, param.text.strFirst);
        SaveText(stream, param.text.strSecond);
        break;
    }
  }
}

void CActionParamList::Load(CXxxMemStream& stream) {
  const DWORD count = XxxReadDword(stream);
  // 64 parameters are accepted and 65 are refused, before a damaged count can drive the loop.
  if (count > kMaxLoadedParams) throw CXxxException(XXX_E_BADFORMAT);
  for (DWORD i = 0; i < count; ++i) {
    BYTE kind = 0;
    stream.Read(&kind, 1);
    switch (kind) {
      case kActionParamFloat: {
        float value = 0.0f;
        stream.Read(&value, 4);
        AddFloat(value);
        break;
      }
      case kActionParamInteger:
        AddInteger(static_cast<int>(XxxReadDword(stream)));
        break;
      case kActionParamReference: {
        SActionRef ref;
        ref.dwValue = XxxReadDword(stream);
        ref.dwUniqueId = XxxReadDword(stream);
        AddReference(ref);
        break;
      }
      case kActionParamElement:
        AddElement(CVirtualClassType::LoadObjectAs<_TgActElement>(stream));
        break;
      case kActionParamText: {
        SActionTextParam text;
        text.iNumber = static_cast<int>(XxxReadDword(stream));
        text.dwExtra1 = XxxReadDword(stream);
        text.dwExtra2 = XxxReadDword(stream);
        LoadText(stream, text.strFirst);
        LoadText(stream, text.strSecond);
        AddText(text);
        break;
      }
      default:
        throw CXxxException(XXX_E_BADFORMAT);
    }
  }
}

// ---------------------------------------------------------------------------
// _TgActElement

_TgActElement::_TgActElement(int iElementId, CActionParamList* pParams)
    : m_iElementId(iElementId), m_pParams(pParams) {}

_TgActElement::_TgActElement(const _TgActElement& other)
    : _VElement(other), dwReserved(other.dwReserved), m_iElementId(other.m_iElementId) {
  // The parameters are cloned, nested elements included, since each element frees its own list.
  if (other.m_pParams != nullptr) m_pParams = XxxNewStruct<CActionParamList>(0, *other.m_pParams);
}

_TgActElement::~_TgActElement() {
  // The element owns its parameter list, also one passed to the constructor. Such a list must come
  // from XxxNewStruct, because it is destroyed by hand and freed through XxxStructFree.
  if (m_pParams != nullptr) {
    m_pParams->~CActionParamList();
    XxxStructFree(m_pParams);
  }
}

void _TgActElement::Serialize(CXxxMemStream& stream) {
  // The class id is the whole saved form: neither the element id nor the parameters are written
  // here. Create accordingly reads nothing from the stream.
  if (stream.IsSaving()) SaveClassId(stream);
}

_VirtualStruct* _TgActElement::Create(CXxxMemStream&) { return XxxNewStruct<_TgActElement>(0); }

// Neutral answers for classes that do not override these calls: nothing happens, and 0 or false is
// returned.
DWORD _TgActElement::Execute(SActionContext*) { return 0; }
void _TgActElement::Refresh() {}
void _TgActElement::CollectInfo(void*) {}
void _TgActElement::Describe(CStringBuffer*, DWORD, SEntity*) {}
DWORD _TgActElement::ModifyValues(float*) { return 0; }
void _TgActElement::SwitchOn(SEntity*) {}
void _TgActElement::SwitchOff(SEntity*) {}
void _TgActElement::CollectTargets(void*, float*, CMap*, const float*, SEntity*, SEntity*) {}
bool _TgActElement::CanApply(SEntity*, SEntity*) { return false; }

SActionElementList* _TgActElement::AddToList(SActionElementList* pList) {
  if (pList != nullptr && pList->ppElements != nullptr && pList->iCount >= 0 &&
      pList->iCount < pList->iCapacity) {
    pList->ppElements[pList->iCount] = this;
    ++pList->iCount;
  }
  return pList;
}

_TgActElement* _TgActElement::FindByName(const char* pszName) {
  const char* own = GetClassName();
  if (own == nullptr || pszName == nullptr) return nullptr;
  // The search goes by the exact class name, upper and lower case included; the element id plays
  // no part.
  return std::strcmp(own, pszName) == 0 ? this : nullptr;
}

bool _TgActElement::IsSameAs(const _TgActElement& other) const {
  const char* a = GetClassName();
  const char* b = other.GetClassName();
  if (a == nullptr || b == nullptr || std::strcmp(a, b) != 0) return false;
  if (m_iElementId != other.m_iElementId) return false;
  // Takes the place of an absent list, so an element without a list equals one with an empty list.
  static const CActionParamList s_NoParams;
  const CActionParamList& mine = m_pParams != nullptr ? *m_pParams : s_NoParams;
  const CActionParamList& theirs = other.m_pParams != nullptr ? *other.m_pParams : s_NoParams;
  return mine.IsSameAs(theirs);
}

// ---------------------------------------------------------------------------
// _TgActionChain

_TgActionChain::_TgActionChain(const _TgActionChain& other)
    : _TgActElement(other), m_Elements(other.m_Elements), dwChainKind(other.dwChainKind) {}

DWORD _TgActionChain::GetVersion() const { return kVersion; }

void _TgActionChain::Serialize(CXxxMemStream& stream) {
  // Loading does not pass through here: Create reads the content after the class id has been
  // consumed by whoever looked up the class.
  if (!stream.IsSaving()) return;
  SaveClassId(stream);
  SerializeChainContent(stream);
}

_VirtualStruct* _TgActionChain::Create(CXxxMemStream& stream) {
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  try {
    chain->SerializeChainContent(stream);
  } catch (...) {
    chain->Delete();
    throw;
  }
  return chain;
}

namespace {

// The fewest bytes a saved child takes: its class id.
constexpr DWORD kSavedChildMinimum = 4;

// The stand-in marks and their loaders (constant-initialised).
struct SStandIn {
  // Mark bits as picked out by kStandInMarkMask; they count only while pfnLoader is set, as a null
  // loader marks a free slot.
  DWORD dwMark;
  PFN_STANDINLOADER pfnLoader;
};
// Initialised at compile time, so a loader may be registered from the constructor of a static
// object in another source file, whatever order those run in.
constinit SStandIn g_aStandIns[4] = {};

// A loaded chain of a registered mark: the element its loader makes (the
// chain is deleted); anything else as it is.
_TgActElement* ReplaceStandIn(_TgActElement* element) {
  auto* chain = dynamic_cast<_TgActionChain*>(element);
  if (chain == nullptr || (chain->dwChainKind & kStandInMarkMask) == 0) return element;
  for (const SStandIn& entry : g_aStandIns) {
    // A chain whose mark has no loader falls out of the loop and is kept as an ordinary chain.
    if (entry.pfnLoader == nullptr || entry.dwMark != (chain->dwChainKind & kStandInMarkMask)) continue;
    _TgActElement* made = nullptr;
    try {
      // The loader gets the chain and its kind without the mark bits. The chain is deleted
      // afterwards whatever the outcome, so the element made must not keep pointers into it.
      made = entry.pfnLoader(*chain, chain->dwChainKind & ~kStandInMarkMask);
    } catch (...) {
      chain->Delete();
      throw;
    }
    chain->Delete();
    if (made == nullptr) throw CXxxException(XXX_E_BADFORMAT);
    return made;
  }
  return element;
}

// Reads one child: its class id, then its data through the class's creator.
// Null for the null id; 0x80048811 for an id that names no registered class
// with a creator, or a class that is not an action element.
_TgActElement* LoadChainChild(CXxxMemStream& stream) {
  const DWORD id = XxxReadDword(stream);
  if (id == XXX_NULL_CLASS_ID) return nullptr;
  CVirtualClassType* type = g_VirtualClassTypes.GetByIndex(id);
  if (type == nullptr || type->creator == nullptr) throw CXxxException(XXX_E_BADFORMAT);
  // The creator must consume exactly what the class saved after its id; otherwise the next child's
  // id is read from the wrong place.
  _VirtualStruct* object = type->creator(stream);
  if (object == nullptr) throw CXxxException(XXX_E_OUTOFMEMORY);
  auto* element = dynamic_cast<_TgActElement*>(object);
  if (element == nullptr) XxxRejectObjectOfWrongKind(object);
  return ReplaceStandIn(element);
}

}  // namespace

PFN_STANDINLOADER SetStandInLoader(DWORD dwMark, PFN_STANDINLOADER pfnLoader) {
  const DWORD mark = dwMark & kStandInMarkMask;
  SStandIn* free = nullptr;
  for (SStandIn& entry : g_aStandIns) {
    // The search goes on past a free slot, because the same mark may be registered further along.
    // Passing a null loader for a registered mark frees its slot.
    if (entry.pfnLoader != nullptr && entry.dwMark == mark) {
      const PFN_STANDINLOADER old = entry.pfnLoader;
      entry.pfnLoader = pfnLoader;
      return old;
    }
    if (entry.pfnLoader == nullptr && free == nullptr) free = &entry;
  }
  if (pfnLoader != nullptr && free != nullptr) {
    free->dwMark = mark;
    free->pfnLoader = pfnLoader;
  }
  return nullptr;
}

void _TgActionChain::SerializeChainContent(CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    XxxWriteDword(stream, dwChainKind);
    m_Elements.Save(stream);
    return;
  }
  // Class ids are positions in the type table, so it has to be sorted before LoadChainChild looks
  // one up.
  if (!g_VirtualClassTypes.sorted) g_VirtualClassTypes.Sort();
  const DWORD kind = XxxReadDword(stream);
  XxxReadDword(stream);  // the class id of the children's chain
  const DWORD count = XxxReadDword(stream);
  // A child takes at least 4 bytes, so 40 remaining bytes allow a count of 10 and refuse 11 before
  // the loop starts.
  if (count > stream.GetRemaining() / kSavedChildMinimum) throw CXxxException(XXX_E_STREAMREAD);
  // Children are gathered here first: if one fails to load, m_Elements and dwChainKind are still
  // as they were.
  _VElementChain loaded;
  for (DWORD i = 0; i < count; ++i) {
    _TgActElement* child = LoadChainChild(stream);
    // Null children are dropped, so the chain may end up with fewer elements than count.
    if (child != nullptr) loaded.AddTail(child);
  }
  // Complete: the children read take the place of the old ones.
  m_Elements.DeleteAll();
  while (_VElement* child = loaded.head) {
    // The links are part of the element, so it has to leave one chain before it joins another.
    loaded.Remove(child);
    m_Elements.AddTail(child);
  }
  dwChainKind = kind;
}

// _TgActionChain::Execute runs its children through the action context's
// shell: it lives with the context (spells/context/ActionContext.cpp).

namespace {

// Calls fn on every action element of the chain, head first; the next link
// is taken before the call.
template <typename Fn>
void ForEachElement(const _VElementChain& chain, Fn fn) {
  // Taking the link early lets fn unlink or delete the element it is given. Links that are not
  // action elements are passed over.
  for (_VElement* element = chain.head; element != nullptr;) {
    _VElement* next = element->next;
    if (auto* action = dynamic_cast<_TgActElement*>(element)) fn(action);
    element = next;
  }
}

}  // namespace

void _TgActionChain::Refresh() {
  ForEachElement(m_Elements, [](_TgActElement* e) { e->Refresh(); });
}

void _TgActionChain::CollectInfo(void* pInfo) {
  ForEachElement(m_Elements, [pInfo](_TgActElement* e) { e->CollectInfo(pInfo); });
}

void _TgActionChain::Describe(CStringBuffer* pText, DWORD dwFlags, SEntity* pEntity) {
  ForEachElement(m_Elements, [=](_TgActElement* e) { e->Describe(pText, dwFlags, pEntity); });
}

void _TgActionChain::DescribeChain(_TgActionChain* pChain, CStringBuffer* pText, DWORD dwFlags,
                                   SEntity* pEntity) {
  if (pChain != nullptr) pChain->Describe(pText, dwFlags, pEntity);
}

DWORD _TgActionChain::ModifyValues(float* pValues) {
  // Unlike Refresh or Describe, this call goes to the first element alone; an empty chain answers
  // 0.
  _TgActElement* first = GetElementAt(0);
  return first != nullptr ? first->ModifyValues(pValues) : 0;
}

void _TgActionChain::SwitchOn(SEntity* pEntity) {
  ForEachElement(m_Elements, [pEntity](_TgActElement* e) { e->SwitchOn(pEntity); });
}

void _TgActionChain::SwitchOff(SEntity* pEntity) {
  ForEachElement(m_Elements, [pEntity](_TgActElement* e) { e->SwitchOff(pEntity); });
}

void _TgActionChain::CollectTargets(void* pQuery, float* pRange, CMap* pMap, const float* pPosition,
                                    SEntity* pCaster, SEntity* pTarget) {
  ForEachElement(m_Elements,
                 [=](_TgActElement* e) { e->CollectTargets(pQuery, pRange, pMap, pPosition, pCaster, pTarget); });
}

bool _TgActionChain::CanApply(SEntity* pCaster, SEntity* pTarget) {
  // One willing element is enough and those after it are not asked; an empty chain answers false.
  for (_VElement* element = m_Elements.head; element != nullptr; element = element->next) {
    auto* action = dynamic_cast<_TgActElement*>(element);
    if (action != nullptr && action->CanApply(pCaster, pTarget)) return true;
  }
  return false;
}

SActionElementList* _TgActionChain::AddToList(SActionElementList* pList) {
  // The chain enters itself before its elements, so a chain of two plain elements adds three
  // entries if the list has room.
  _TgActElement::AddToList(pList);
  ForEachElement(m_Elements, [pList](_TgActElement* e) { e->AddToList(pList); });
  return pList;
}

_TgActElement* _TgActionChain::FindByName(const char* pszName) {
  // Recorded at once so that a search of an empty chain counts too. The search goes depth first
  // and does not compare the chain's own class name.
  g_pLastSearchedChain = this;
  for (_VElement* element = m_Elements.head; element != nullptr; element = element->next) {
    auto* action = dynamic_cast<_TgActElement*>(element);
    if (action == nullptr) continue;
    if (_TgActElement* found = action->FindByName(pszName)) {
      // An inner chain that found it has already recorded itself.
      if (dynamic_cast<_TgActionChain*>(action) == nullptr || found == action) g_pLastSearchedChain = this;
      return found;
    }
    // An inner chain that found nothing leaves this chain as the last one.
    g_pLastSearchedChain = this;
  }
  return nullptr;
}

DWORD _TgActionChain::CallAtPosition(int n, float* pValues) {
  // The result has two meanings. If an action element stands at position n, it is that element's
  // ModifyValues result; otherwise it is the number of elements walked, so two elements and n = 5
  // give 2. An n of 0 or below selects the first element.
  DWORD walked = 0;
  _VElement* element = m_Elements.head;
  for (; element != nullptr && static_cast<int>(walked) < n; element = element->next) ++walked;
  if (auto* action = dynamic_cast<_TgActElement*>(element)) return action->ModifyValues(pValues);
  return walked;
}

_TgActElement* _TgActionChain::GetElementAt(int n) const {
  return dynamic_cast<_TgActElement*>(m_Elements.GetAt(n));
}

void _TgActionChain::CopyFrom(const _TgActionChain& other) {
  // Copying onto itself would delete the very elements that are to be cloned.
  if (&other == this) return;
  m_Elements.DeleteAll();
  dwChainKind = other.dwChainKind;
  m_Elements.AppendClones(other.m_Elements);
}

void _TgActionChain::AddElement(_TgActElement* pElement) { m_Elements.AddTail(pElement); }

bool _TgActionChain::IsSameAs(const _TgActElement& other) const {
  // The base compares class name, element id and parameters; kind, count and the elements pair by
  // pair follow here, so their order matters.
  if (!_TgActElement::IsSameAs(other)) return false;
  const auto* chain = dynamic_cast<const _TgActionChain*>(&other);
  if (chain == nullptr || chain->dwChainKind != dwChainKind || chain->m_Elements.count != m_Elements.count) {
    return false;
  }
  const _VElement* a = m_Elements.head;
  const _VElement* b = chain->m_Elements.head;
  for (; a != nullptr && b != nullptr; a = a->next, b = b->next) {
    if (!SameElement(dynamic_cast<const _TgActElement*>(a), dynamic_cast<const _TgActElement*>(b))) {
      return false;
    }
  }
  return a == nullptr && b == nullptr;
}

// After a hit this is the chain that directly holds the element found, after a miss the outermost
// chain searched; the nested FindByName calls keep it so.
_TgActionChain* g_pLastSearchedChain = nullptr;

void EnsureChain(_TgActElement** ppElement) {
  if (ppElement == nullptr || *ppElement == nullptr) return;
  if (dynamic_cast<_TgActionChain*>(*ppElement) != nullptr) return;
  _TgActionChain* chain = XxxNewStruct<_TgActionChain>(0);
  chain->AddElement(*ppElement);
  *ppElement = chain;
}

void SerializeTgActionChainPtr(_TgActElement** ppChain, CXxxMemStream& stream) {
  if (stream.IsSaving()) {
    // Saving can change the caller's pointer: a lone element is wrapped first, so the saved form
    // is a chain or nothing. A flag of 1 or 0 tells the loader which.
    EnsureChain(ppChain);
    auto* chain = ppChain != nullptr ? dynamic_cast<_TgActionChain*>(*ppChain) : nullptr;
    XxxWriteDword(stream, chain != nullptr ? 1 : 0);
    if (chain != nullptr) chain->SerializeChainContent(stream);
    return;
  }
  if (ppChain == nullptr) throw CXxxException(XXX_E_FAIL);
  const bool create = stream.GetMode() == CXxxMemStream::kModeReadCreate;
  // Loading with creation: the pointer holds nothing of the owner's yet; it
  // stays null until a whole chain is read.
  if (create) *ppChain = nullptr;
  const DWORD present = XxxReadDword(stream);
  if (present > 1) throw CXxxException(XXX_E_BADFORMAT);
  if (present == 0) {
    if (*ppChain != nullptr) (*ppChain)->Delete();
    *ppChain = nullptr;
    return;
  }
  // A chain already held is refilled in place, so its address stays the same for others that point
  // to it.
  auto* held = dynamic_cast<_TgActionChain*>(*ppChain);
  if (held != nullptr) {
    held->SerializeChainContent(stream);
    return;
  }
  // A new chain; a failed allocation fails the load (0x80048008) rather
  // than leaving the content unread.
  auto* chain = static_cast<_TgActionChain*>(_TgActionChain::Create(stream));
  // Deleted only once the new chain is read whole; if Create throws, the pointer still holds the
  // old element.
  if (*ppChain != nullptr) (*ppChain)->Delete();
  *ppChain = chain;
}

void SerializeTgActionChainPtr(_TgActionChain** ppChain, CXxxMemStream& stream) {
  if (ppChain == nullptr) throw CXxxException(XXX_E_FAIL);
  // A local of the base type is needed, as the two pointer-to-pointer types do not convert. It is
  // written back after a failure too, since the call may already have set it to null.
  _TgActElement* element = *ppChain;
  try {
    SerializeTgActionChainPtr(&element, stream);
  } catch (...) {
    *ppChain = dynamic_cast<_TgActionChain*>(element);
    throw;
  }
  *ppChain = dynamic_cast<_TgActionChain*>(element);
}

// ---------------------------------------------------------------------------
// Value elements

DWORD _VValueElement::CopyTo(void* destination) const {
  BYTE* image = static_cast<BYTE*>(destination);
  // Image layout: 4 zero bytes, then the payload, so destination needs 4 + GetPayloadSize() bytes;
  // a payload of 12 bytes fills 16.
  std::memset(image, 0, 4);
  std::memcpy(image + 4, GetPayload(), GetPayloadSize());
  return GetSize();
}

CVirtualClassType* _VValueElement::GetClassType() const {
  static CVirtualClassType* const s_pClassType = XxxFindVirtualClassType("_VirtualStruct");
  return s_pClassType;
}

void _VValueElement::Serialize(CXxxMemStream& stream) {
  // Written as the null class id, which LoadChainChild answers with null, so value elements do not
  // come back when a chain is loaded.
  if (stream.IsSaving()) XxxWriteDword(stream, XXX_NULL_CLASS_ID);
}

void DeleteActionChain(_TgActionChain** ppChain) {
  if (ppChain == nullptr || *ppChain == nullptr) return;
  // The caller's pointer is cleared before the chain is deleted, so it does not refer to a chain
  // being destroyed.
  _TgActionChain* chain = *ppChain;
  *ppChain = nullptr;
  chain->Delete();
}
