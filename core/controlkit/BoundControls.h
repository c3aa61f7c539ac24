// Dialog controls tied to program variables through a table of binding
// rows: standard check boxes and radio buttons, the kit's buttons and its
// spin controls; and a few helpers that enable or disable runs of
// controls.
#pragma once

#include "core/controlkit/ControlBinding.h"
#include "platform/win32/Win32Messages.h"
#include "platform/win32/Win32Types.h"

// Fields of a row for WXBoundControlProc.
enum EWXBindingField {
  WX_FIELD_ID = 0,
  WX_FIELD_IMAGE,
  WX_FIELD_DECIMALS,
  WX_FIELD_MINIMUM,
  WX_FIELD_MINIMUM_RAW,
  WX_FIELD_MAXIMUM,
  WX_FIELD_MAXIMUM_RAW,
  WX_FIELD_STEP,
  WX_FIELD_STEP_RAW,
  WX_FIELD_FLAGS,
  WX_FIELD_VALUE_TYPE,
  WX_FIELD_VARIABLE,
  WX_FIELD_RADIO_VALUE,
};

// Puts each row into its control's user word (rows whose control is
// missing, or of another class, are passed over), shows the variables and
// initialises the controls; false when a control's initialisation failed.
bool WXBindControls(HWND dialog, SWXControlBinding* table);
// The variable into the control (row null: the control's own row).
void WXShowBoundValue(HWND control, const SWXControlBinding* row);
void WXShowBoundValues(HWND window);
// The control's state into the variable.
void WXReadBoundValue(HWND control, const SWXControlBinding* row);
void WXReadBoundValues(HWND window);
// Whether the control's state differs from its variable (nothing written).
bool WXIsBoundValueChanged(HWND control, const SWXControlBinding* row);
bool WXAnyBoundValueChanged(HWND window);
// Sets one field of the control's row; whether it changed (false for a
// control without a row or a field above 12).
bool WXBoundControlProc(HWND control, int field, DWORD_PTR value, DWORD mask);

// Every child except group boxes; with recursive a child that has children
// is passed over and its children are done instead.
void WXEnableChildren(HWND window, bool enable, bool recursive);
// The windows from the first control to the last in Z order, both
// included, or both left out with exclusive.
void WXEnableRange(HWND dialog, int first, int last, bool enable, bool exclusive);
// count windows in Z order from the control (include) or the one after it.
void WXEnableNext(HWND dialog, int id, int count, bool enable, bool include);
