#include "spells/elements/ItemElements.h"

#include <cmath>
#include <cstring>

#include "core/objects/VirtualStruct.h"
#include "spells/context/ActionContext.h"
#include "world/attributes/control/ActionChain.h"
#include "world/entities/Entity.h"
#include "world/entities/EntityManager.h"

namespace {

_VirtualStruct* CloneValue(const _VirtualStruct* value) {
  return value != nullptr ? static_cast<_VirtualStruct*>(value->Clone()) : nullptr;
}

_VValueElement* CloneValueElement(const _VValueElement* value) {
  return value != nullptr ? static_cast<_VValueElement*>(value->Clone()) : nullptr;
}

template <typename T>
void DeleteOwned(T*& object) {
  if (object != nullptr) object->Delete();
  object = nullptr;
}

DWORD ReadItemDword(SActionContext* context, DWORD item) {
  DWORD value = 0;
  ReadActionItem(context, item, &value, sizeof value);
  return value;
}

BYTE ReadItemByte(SActionContext* context, DWORD item) {
  BYTE value = 0;
  ReadActionItem(context, item, &value, sizeof value);
  return value;
}

void WriteItemDword(SActionContext* context, DWORD item, DWORD value) {
  WriteActionItem(context, item, &value, sizeof value);
}

void WriteItemByte(SActionContext* context, DWORD item, BYTE value) {
  WriteActionItem(context, item, &value, sizeof value);
}

// The payload of a value element read at a width: the first bytes of the
// payload, zero-extended.
template <typename T>
T PayloadAs(const _VValueElement* value) {
  T out{};
  if (value == nullptr) return out;
  const DWORD size = value->GetPayloadSize();
  std::memcpy(&out, value->GetPayload(), size < sizeof(T) ? size : sizeof(T));
  return out;
}

// The width of a value kind (0 for a kind the element does not know).
DWORD KindWidth(DWORD kind) {
  switch (kind) {
    case kValueKindByte:
      return 1;
    case kValueKindWord:
      return 2;
    case kValueKindFloat:
    case kValueKindDword:
      return 4;
    default:
      return 0;
  }
}

// The value of the kind at an item, as a double (floats as floats).
double ReadKindValue(SActionContext* context, DWORD item, DWORD kind) {
  switch (kind) {
    case kValueKindByte:
      return ReadItemByte(context, item);
    case kValueKindWord: {
      WORD value = 0;
      ReadActionItem(context, item, &value, sizeof value);
      return value;
    }
    case kValueKindDword:
      return ReadItemDword(context, item);
    case kValueKindFloat: {
      float value = 0.0f;
      ReadActionItem(context, item, &value, sizeof value);
      return value;
    }
    default:
      return 0.0;
  }
}

double PayloadKindValue(const _VValueElement* value, DWORD kind) {
  switch (kind) {
    case kValueKindByte:
      return PayloadAs<BYTE>(value);
    case kValueKindWord:
      return PayloadAs<WORD>(value);
    case kValueKindDword:
      return PayloadAs<DWORD>(value);
    case kValueKindFloat:
      return PayloadAs<float>(value);
    default:
      return 0.0;
  }
}

template <typename T>
T OperateUnsigned(DWORD operation, T left, T right) {
  switch (operation) {
    case kOperateAdd:
      return static_cast<T>(left + right);
    case kOperateSubtract:
      return static_cast<T>(left - right);
    case kOperateMultiply:
      return static_cast<T>(static_cast<DWORD>(left) * static_cast<DWORD>(right));
    case kOperateDivide:
      // A division by 0 keeps the left value.
      return right != 0 ? static_cast<T>(left / right) : left;
    default:
      return left;
  }
}

float OperateFloat(DWORD operation, float left, float right) {
  switch (operation) {
    case kOperateAdd:
      return left + right;
    case kOperateSubtract:
      return left - right;
    case kOperateMultiply:
      return left * right;
    case kOperateDivide:
      return left / right;
    default:
      return left;
  }
}

}  // namespace

bool CompareActionValues(DWORD comparison, double left, double right) {
  switch (comparison) {
    case kCompareEqual:
      return left == right;
    case kCompareLess:
      return left < right;
    case kCompareGreater:
      return left > right;
    case kCompareLessOrEqual:
      return left <= right;
    case kCompareGreaterOrEqual:
      return left >= right;
    default:
      return false;
  }
}

_TgActElement* CloneActionElement(const _TgActElement* element) {
  return element != nullptr ? static_cast<_TgActElement*>(element->Clone()) : nullptr;
}

void DeleteActionElement(_TgActElement*& element) { DeleteOwned(element); }

// ---- _TAE_StItem_Static

_TAE_StItem_Static::_TAE_StItem_Static(const _TAE_StItem_Static& other)
    : _TgActElement(other), dwItem(other.dwItem), pValue(CloneValue(other.pValue)), bMode(other.bMode) {}

_TAE_StItem_Static::~_TAE_StItem_Static() { DeleteOwned(pValue); }

DWORD _TAE_StItem_Static::Execute(SActionContext* pContext) {
  if (pContext == nullptr || pValue == nullptr) return 0;
  const auto* value = dynamic_cast<const _VValueElement*>(pValue);
  const void* payload = value != nullptr ? value->GetPayload() : nullptr;
  const DWORD size = value != nullptr ? value->GetPayloadSize() : 0;
  switch (bMode) {
    case 1:
      if (size != 0) WriteActionItem(pContext, dwItem, payload, size);
      break;
    case 2: {
      const DWORD handle = MakeObjectItemHandle(pValue);
      WriteItemDword(pContext, dwItem, handle != 0 ? handle + 4 : 0);
      break;
    }
    case 3:
      WriteItemDword(pContext, dwItem, MakeObjectItemHandle(pValue));
      break;
    case 4:
      if (size != 0) WriteActionItem(pContext, (dwItem & ~kActionItemIndirect) | kActionItemIndirect, payload, size);
      break;
    default:
      break;
  }
  return 0;
}

void _TAE_StItem_Static::Describe(CStringBuffer* pText, DWORD, SEntity*) {
  auto* chain = dynamic_cast<_TgActionChain*>(pValue);
  if (chain == nullptr) return;
  for (int i = 0; i < chain->GetCount(); ++i)
    if (_TgActElement* child = chain->GetElementAt(i)) child->Describe(pText, 0, nullptr);
}

// ---- item copies

DWORD _TAE_StItem_VsItem::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  WriteItemDword(pContext, dwItem, ReadItemDword(pContext, dwSource) + static_cast<DWORD>(iAddend));
  return 0;
}

DWORD _TAE_StpItem_VsItem::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  const DWORD value = ReadItemDword(pContext, (dwSource & ~kActionItemIndirect) | kActionItemIndirect);
  WriteItemDword(pContext, dwItem, value + static_cast<DWORD>(iAddend));
  return 0;
}

DWORD _TAE_CC_ValidEntityByIx::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  const DWORD slot = ReadItemDword(pContext, dwIndex);
  BYTE valid = 0;
  if (g_pEntityTable != nullptr && slot < kEntityTableSize) {
    const SEntity& entity = g_pEntityTable[slot];
    valid = entity.Id.uqId != 0 && entity.Id.wId == slot ? 1 : 0;
  }
  WriteItemByte(pContext, dwResult, valid);
  return 0;
}

// ---- _TAE_CC_Bool_CallAction

_TAE_CC_Bool_CallAction::_TAE_CC_Bool_CallAction(const _TAE_CC_Bool_CallAction& other)
    : _TgActElement(other),
      dwOperand(other.dwOperand),
      dwExpected(other.dwExpected),
      pElement(CloneActionElement(other.pElement)) {}

_TAE_CC_Bool_CallAction::~_TAE_CC_Bool_CallAction() { DeleteOwned(pElement); }

DWORD _TAE_CC_Bool_CallAction::Execute(SActionContext* pContext) {
  if (pContext == nullptr || pElement == nullptr) return 0;
  if (ReadItemByte(pContext, dwOperand) != static_cast<BYTE>(dwExpected)) return 0;
  return pElement->Execute(pContext);
}

// ---- comparisons

DWORD _TAE_CC_Value::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  BYTE outcome = 0;
  if (dwKind == kValueKindByte || dwKind == kValueKindFloat)
    outcome = CompareActionValues(dwComparison, ReadKindValue(pContext, dwLeft, dwKind),
                                  ReadKindValue(pContext, dwRight, dwKind))
                  ? 1
                  : 0;
  WriteItemByte(pContext, dwResult, outcome);
  return 0;
}

_TAE_CC_Value_Direct::_TAE_CC_Value_Direct(const _TAE_CC_Value_Direct& other)
    : _TgActElement(other),
      dwComparison(other.dwComparison),
      dwLeft(other.dwLeft),
      dwResult(other.dwResult),
      dwKind(other.dwKind),
      pValue(CloneValueElement(other.pValue)) {}

_TAE_CC_Value_Direct::~_TAE_CC_Value_Direct() { DeleteOwned(pValue); }

DWORD _TAE_CC_Value_Direct::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  BYTE outcome = 0;
  if (KindWidth(dwKind) != 0 && pValue != nullptr)
    outcome = CompareActionValues(dwComparison, ReadKindValue(pContext, dwLeft, dwKind),
                                  PayloadKindValue(pValue, dwKind))
                  ? 1
                  : 0;
  WriteItemByte(pContext, dwResult, outcome);
  return 0;
}

_TAE_Operate_Value_Direct::_TAE_Operate_Value_Direct(const _TAE_Operate_Value_Direct& other)
    : _TgActElement(other),
      dwOperation(other.dwOperation),
      dwLeft(other.dwLeft),
      dwResult(other.dwResult),
      dwKind(other.dwKind),
      pValue(CloneValueElement(other.pValue)) {}

_TAE_Operate_Value_Direct::~_TAE_Operate_Value_Direct() { DeleteOwned(pValue); }

DWORD _TAE_Operate_Value_Direct::Execute(SActionContext* pContext) {
  if (pContext == nullptr || pValue == nullptr) return 0;
  switch (dwKind) {
    case kValueKindByte: {
      const BYTE out = OperateUnsigned<BYTE>(dwOperation, ReadItemByte(pContext, dwLeft), PayloadAs<BYTE>(pValue));
      WriteItemByte(pContext, dwResult, out);
      break;
    }
    case kValueKindDword: {
      const DWORD out =
          OperateUnsigned<DWORD>(dwOperation, ReadItemDword(pContext, dwLeft), PayloadAs<DWORD>(pValue));
      WriteItemDword(pContext, dwResult, out);
      break;
    }
    case kValueKindFloat: {
      float left = 0.0f;
      ReadActionItem(pContext, dwLeft, &left, sizeof left);
      const float out = OperateFloat(dwOperation, left, PayloadAs<float>(pValue));
      WriteActionItem(pContext, dwResult, &out, sizeof out);
      break;
    }
    default:
      break;
  }
  return 0;
}

// ---- record look-ups

DWORD _TAE_pEntityByIx::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  const DWORD slot = ReadItemDword(pContext, dwIndex);
  WriteItemDword(pContext, dwItem, slot < kEntityTableSize ? slot : 0);
  return 0;
}

DWORD _TAE_pPlayerByIx::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  WriteItemDword(pContext, dwItem, MakePlayerItemHandle(ReadItemByte(pContext, dwPlayer)));
  return 0;
}

DWORD _TAE_pEntityTypeByPIxTIx::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  const DWORD typeIndex = ReadItemDword(pContext, dwTypeIndex);
  const BYTE player = ReadItemByte(pContext, dwPlayer);
  WriteItemDword(pContext, dwItem, MakeEntityTypeItemHandle(typeIndex, player));
  return 0;
}

// ---- _TAE_CompareCondition

_TAE_CompareCondition::_TAE_CompareCondition(const _TAE_CompareCondition& other)
    : _TgActElement(other),
      pLeft(CloneActionElement(other.pLeft)),
      pRight(nullptr),
      dwCombination(other.dwCombination) {
  try {
    pRight = CloneActionElement(other.pRight);
  } catch (...) {
    DeleteOwned(pLeft);
    throw;
  }
}

_TAE_CompareCondition::~_TAE_CompareCondition() {
  DeleteOwned(pLeft);
  DeleteOwned(pRight);
}

DWORD _TAE_CompareCondition::Execute(SActionContext* pContext) {
  if (pContext == nullptr) return 0;
  // Both sides run, whatever the first one answers.
  const DWORD caster = pContext->dwCaster;
  const DWORD target = pContext->dwTarget;
  const DWORD kind = pContext->dwKind;
  const bool left = RunActionChainKind2OnHandles(caster, target, kind, pLeft) != 0;
  const bool right = RunActionChainKind2OnHandles(caster, target, kind, pRight) != 0;
  if (dwCombination == kCombineAnd) {
    pContext->bResultByte = left && right ? 1 : 0;
  } else if (dwCombination == kCombineOr) {
    pContext->bResultByte = left || right ? 1 : 0;
  } else {
    return 0;
  }
  pContext->bResultByteSet = 1;
  return 0;
}

_TgActElement* _TAE_CompareCondition::FindByName(const char* pszName) {
  if (pLeft != nullptr)
    if (_TgActElement* found = pLeft->FindByName(pszName)) return found;
  return pRight != nullptr ? pRight->FindByName(pszName) : nullptr;
}
