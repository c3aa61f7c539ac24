// The item, value and condition elements: small action elements that use
// the action context as a scratch memory. They store constants in it, copy
// and add 32-bit words, follow handles to entity, player and entity-type
// records, compare and compute values, and run an element only when a
// stored byte has a given value. The composite builders join them into
// little programs (CompositeBuilders.cpp).
//
// Items and operands are u32 offsets into the context; with the top bit set
// the u32 at the offset is a handle and the value is read from (or written
// to) what the handle names (spells/context/ActionContext.h). Every access goes
// through the handle table: what names nothing reads zeros and writes
// nothing.
//
// None of these classes is registered: a saved tree keeps an inert element
// in their place.
#pragma once

#include <new>

#include "gamedata/actions/ActionElement.h"

// The copy, size and clone of an action element class that keeps the class
// type of _TgActElement (so that it saves as an inert element) and answers
// its own class name.
#define VORNA_ACTION_ELEMENT_CLASS(Class, Name)                                    \
  DWORD CopyTo(void* destination) const override {                                \
    new (destination) Class(*this);                                               \
    return static_cast<DWORD>(sizeof(Class));                                     \
  }                                                                               \
  DWORD GetSize() const override { return static_cast<DWORD>(sizeof(Class)); }   \
  _VirtualStruct* Clone() const override { return XxxNewStruct<Class>(0, *this); } \
  const char* GetClassName() const override { return Name; }

// Comparison codes (left against right); any other code answers false.
inline constexpr DWORD kCompareEqual = 5;
inline constexpr DWORD kCompareLess = 6;
inline constexpr DWORD kCompareGreater = 7;
inline constexpr DWORD kCompareLessOrEqual = 8;
inline constexpr DWORD kCompareGreaterOrEqual = 9;
// Operation codes (left by right); any other code keeps the left value.
inline constexpr DWORD kOperateAdd = 1;
inline constexpr DWORD kOperateSubtract = 2;
inline constexpr DWORD kOperateMultiply = 3;
inline constexpr DWORD kOperateDivide = 4;
// Value kinds.
inline constexpr DWORD kValueKindByte = 1;
inline constexpr DWORD kValueKindFloat = 3;
inline constexpr DWORD kValueKindWord = 4;
inline constexpr DWORD kValueKindDword = 5;
// Combinations of two conditions.
inline constexpr DWORD kCombineAnd = 10;
inline constexpr DWORD kCombineOr = 11;

// The comparison of two unsigned values or two floats (a NaN compares
// false).
bool CompareActionValues(DWORD comparison, double left, double right);

// Stores a value element (or a tree) in the context, by mode: 1 copies the
// payload to the item; 2 stores the handle of the payload (the value's
// handle plus 4); 3 the handle of the value itself; 4 copies the payload to
// where the handle at the item points. Owns the value.
class _TAE_StItem_Static : public _TgActElement {
 public:
  _TAE_StItem_Static(DWORD item = 0, _VirtualStruct* value = nullptr, BYTE mode = 0)
      : dwItem(item), pValue(value), bMode(mode) {}
  _TAE_StItem_Static(const _TAE_StItem_Static& other);
  ~_TAE_StItem_Static() override;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_StItem_Static, "_TAE_StItem_Static")
  DWORD Execute(SActionContext* pContext) override;
  // A tree as value describes its children.
  void Describe(CStringBuffer* pText, DWORD dwFlags, SEntity* pEntity) override;

  DWORD dwItem;
  _VirtualStruct* pValue;
  BYTE bMode;
};

// dword at item := dword at source + addend (wrapping).
class _TAE_StItem_VsItem : public _TgActElement {
 public:
  _TAE_StItem_VsItem(DWORD item = 0, DWORD source = 0, LONG addend = 0)
      : dwItem(item), dwSource(source), iAddend(addend) {}
  VORNA_ACTION_ELEMENT_CLASS(_TAE_StItem_VsItem, "_TAE_StItem_VsItem")
  DWORD Execute(SActionContext* pContext) override;
  DWORD dwItem;
  DWORD dwSource;
  LONG iAddend;
};

// dword at item := (dword that the handle at source names) + addend.
class _TAE_StpItem_VsItem : public _TgActElement {
 public:
  _TAE_StpItem_VsItem(DWORD item = 0, DWORD source = 0, LONG addend = 0)
      : dwItem(item), dwSource(source), iAddend(addend) {}
  VORNA_ACTION_ELEMENT_CLASS(_TAE_StpItem_VsItem, "_TAE_StpItem_VsItem")
  DWORD Execute(SActionContext* pContext) override;
  DWORD dwItem;
  DWORD dwSource;
  LONG iAddend;
};

// byte at result := 1 when the slot named by the dword at index holds a
// live entity (a unique number, and the id stored in it names that slot).
class _TAE_CC_ValidEntityByIx : public _TgActElement {
 public:
  _TAE_CC_ValidEntityByIx(DWORD index = 0, DWORD result = 0) : dwIndex(index), dwResult(result) {}
  VORNA_ACTION_ELEMENT_CLASS(_TAE_CC_ValidEntityByIx, "_TAE_CC_ValidEntityByIx")
  DWORD Execute(SActionContext* pContext) override;
  DWORD dwIndex;
  DWORD dwResult;
};

// Runs the element's Execute on the same context (not through ThinkShell)
// when the byte at the operand equals the low byte of expected. Owns the
// element.
class _TAE_CC_Bool_CallAction : public _TgActElement {
 public:
  _TAE_CC_Bool_CallAction(DWORD operand = 0, DWORD expected = 0, _TgActElement* element = nullptr)
      : dwOperand(operand), dwExpected(expected), pElement(element) {}
  _TAE_CC_Bool_CallAction(const _TAE_CC_Bool_CallAction& other);
  ~_TAE_CC_Bool_CallAction() override;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_CC_Bool_CallAction, "_TAE_CC_Bool_CallAction")
  DWORD Execute(SActionContext* pContext) override;
  DWORD dwOperand;
  DWORD dwExpected;
  _TgActElement* pElement;
};

// Compares the values at two operands (kinds 1 and 3); the byte at result
// := 1 or 0; another kind writes 0.
class _TAE_CC_Value : public _TgActElement {
 public:
  _TAE_CC_Value(DWORD comparison = 0, DWORD left = 0, DWORD right = 0, DWORD result = 0, DWORD kind = 0)
      : dwComparison(comparison), dwLeft(left), dwRight(right), dwResult(result), dwKind(kind) {}
  VORNA_ACTION_ELEMENT_CLASS(_TAE_CC_Value, "_TAE_CC_Value")
  DWORD Execute(SActionContext* pContext) override;
  DWORD dwComparison;
  DWORD dwLeft;
  DWORD dwRight;
  DWORD dwResult;
  DWORD dwKind;
};

// Compares the value at the operand with the value element's payload
// (kinds 1, 3, 4 and 5; another kind writes 0). Owns the value.
class _TAE_CC_Value_Direct : public _TgActElement {
 public:
  _TAE_CC_Value_Direct(DWORD comparison = 0, DWORD left = 0, DWORD result = 0, DWORD kind = 0,
                       _VValueElement* value = nullptr)
      : dwComparison(comparison), dwLeft(left), dwResult(result), dwKind(kind), pValue(value) {}
  _TAE_CC_Value_Direct(const _TAE_CC_Value_Direct& other);
  ~_TAE_CC_Value_Direct() override;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_CC_Value_Direct, "_TAE_CC_Value_Direct")
  DWORD Execute(SActionContext* pContext) override;
  DWORD dwComparison;
  DWORD dwLeft;
  DWORD dwResult;
  DWORD dwKind;
  _VValueElement* pValue;
};

// result := (value at left) operation (the value element's payload), at the
// kind's width (kinds 1, 3 and 5; another kind writes nothing). Bytes wrap
// at 256, dwords at 2^32; a byte or dword division by 0 keeps the left
// value. Owns the value.
class _TAE_Operate_Value_Direct : public _TgActElement {
 public:
  _TAE_Operate_Value_Direct(DWORD operation = 0, DWORD left = 0, DWORD result = 0, DWORD kind = 0,
                            _VValueElement* value = nullptr)
      : dwOperation(operation), dwLeft(left), dwResult(result), dwKind(kind), pValue(value) {}
  _TAE_Operate_Value_Direct(const _TAE_Operate_Value_Direct& other);
  ~_TAE_Operate_Value_Direct() override;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_Operate_Value_Direct, "_TAE_Operate_Value_Direct")
  DWORD Execute(SActionContext* pContext) override;
  DWORD dwOperation;
  DWORD dwLeft;
  DWORD dwResult;
  DWORD dwKind;
  _VValueElement* pValue;
};

// dword at item := the handle of the entity slot given by the operand (0
// for a slot outside the table).
class _TAE_pEntityByIx : public _TgActElement {
 public:
  _TAE_pEntityByIx(DWORD item = 0, DWORD index = 0) : dwItem(item), dwIndex(index) {}
  VORNA_ACTION_ELEMENT_CLASS(_TAE_pEntityByIx, "_TAE_pEntityByIx")
  DWORD Execute(SActionContext* pContext) override;
  DWORD dwItem;
  DWORD dwIndex;
};

// dword at item := the handle of the player record of the byte at the
// operand (0 for a slot outside 0 .. 14).
class _TAE_pPlayerByIx : public _TgActElement {
 public:
  _TAE_pPlayerByIx(DWORD item = 0, DWORD player = 0) : dwItem(item), dwPlayer(player) {}
  VORNA_ACTION_ELEMENT_CLASS(_TAE_pPlayerByIx, "_TAE_pPlayerByIx")
  DWORD Execute(SActionContext* pContext) override;
  DWORD dwItem;
  DWORD dwPlayer;
};

// dword at item := the handle of the entity type of that index in the
// player's own table (player 255: the global table); 0 when there is none.
class _TAE_pEntityTypeByPIxTIx : public _TgActElement {
 public:
  _TAE_pEntityTypeByPIxTIx(DWORD item = 0, DWORD typeIndex = 0, DWORD player = 0)
      : dwItem(item), dwTypeIndex(typeIndex), dwPlayer(player) {}
  VORNA_ACTION_ELEMENT_CLASS(_TAE_pEntityTypeByPIxTIx, "_TAE_pEntityTypeByPIxTIx")
  DWORD Execute(SActionContext* pContext) override;
  DWORD dwItem;
  DWORD dwTypeIndex;
  DWORD dwPlayer;
};

// Evaluates both trees (a missing one counts as true) for the context's
// caster, target and target kind, and writes their and (10) or or (11) to
// the flag byte with its written mark at 81; another combination writes
// nothing. Owns both trees.
class _TAE_CompareCondition : public _TgActElement {
 public:
  _TAE_CompareCondition(_TgActElement* left = nullptr, _TgActElement* right = nullptr, DWORD combination = 0)
      : pLeft(left), pRight(right), dwCombination(combination) {}
  _TAE_CompareCondition(const _TAE_CompareCondition& other);
  ~_TAE_CompareCondition() override;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_CompareCondition, "_TAE_CompareCondition")
  DWORD Execute(SActionContext* pContext) override;
  // Asks the left tree, then the right one; never answers itself.
  _TgActElement* FindByName(const char* pszName) override;
  _TgActElement* pLeft;
  _TgActElement* pRight;
  DWORD dwCombination;
};

// Five words and no effect.
class _TAE_MERONUS : public _TgActElement {
 public:
  _TAE_MERONUS() = default;
  VORNA_ACTION_ELEMENT_CLASS(_TAE_MERONUS, "_TAE_MERONUS")
  DWORD adwValues[5] = {};
};

// The owned-part helpers of the element classes.
_TgActElement* CloneActionElement(const _TgActElement* element);
void DeleteActionElement(_TgActElement*& element);
