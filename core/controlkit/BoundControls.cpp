// Bound controls and the enabling helpers.
#include "core/controlkit/BoundControls.h"

#include <cstring>
#include <vector>

#include "core/controlkit/ButtonEx.h"
#include "core/controlkit/SpinControl.h"
#include "platform/win32/Win32Controls.h"
#include "platform/win32/Win32Dialogs.h"
#include "platform/win32/Win32WindowClass.h"
#include "platform/win32/Win32Windows.h"

namespace {

// The kind comes from the exact window class name. 0 stands for no window, a failed query or a
// class that the binding does not handle.
BYTE BoundKindOf(HWND window) {
  char name[32] = {};
  if (window == nullptr || GetClassNameA(window, name, sizeof name) <= 0) return 0;
  if (std::strcmp(name, "Button") == 0) return WX_KIND_BUTTON;
  if (std::strcmp(name, "WXButtonEx") == 0) return WX_KIND_BUTTON_EX;
  if (std::strcmp(name, "WXUpDownEx") == 0) return WX_KIND_SPIN;
  return 0;
}

// The control's row when the control is of the row's kind. Only a control
// of a kind the binding knows has its user word read as a row: other
// windows keep other things there (a rollup its record, which is no row).
const SWXControlBinding* BoundRow(HWND control, const SWXControlBinding* row) {
  const BYTE kind = BoundKindOf(control);
  if (kind == 0) return nullptr;
  // A row given by the caller takes precedence over the one in the user word.
  if (row == nullptr) row = reinterpret_cast<const SWXControlBinding*>(GetWindowLongPtrA(control, GWLP_USERDATA));
  // The kind is written by WXBindControls, so a row with kind 0 is refused, as is one bound to
  // another class of control.
  if (row == nullptr || row->kind == 0 || row->kind != kind) return nullptr;
  return row;
}

// Searches depth first, a child before its own children, so controls in nested windows are found
// too. With duplicate ids the first one met wins.
HWND BoundFind(HWND window, int id) {
  for (HWND child : XxxChildWindows(window)) {
    if (GetDlgCtrlID(child) == id) return child;
    HWND inner = BoundFind(child, id);
    if (inner != nullptr) return inner;
  }
  return nullptr;
}

// The low four style bits hold the button type as one number, not as separate flags, so callers
// compare it with ==.
DWORD BoundButtonType(HWND control) { return static_cast<DWORD>(GetWindowLongA(control, GWL_STYLE)) & 0xFu; }

// Visits each child before its descendants; the starting window itself is not visited.
template <typename Visit>
void BoundEachBelow(HWND window, Visit visit) {
  for (HWND child : XxxChildWindows(window)) {
    visit(child);
    BoundEachBelow(child, visit);
  }
}

// The spin's value read from the control (no reformatting), as stored.
DWORD BoundSpinValue(HWND control) {
  DWORD raw = 0;
  SendMessageA(control, WX_SPIN_GETVALUE, 0, reinterpret_cast<LPARAM>(&raw));
  return raw;
}

// Copies only as many bytes as the type has into a zeroed DWORD, so a byte variable holding 5
// gives 0x00000005. The cast drops the upper byte of valueType, which is not part of the type. A
// type that is neither byte nor word copies four bytes, a float as its bits.
DWORD BoundStored(const SWXControlBinding& row) {
  DWORD raw = 0;
  const BYTE type = static_cast<BYTE>(row.valueType);
  std::memcpy(&raw, row.variable, type == WX_VALUE_BYTE ? 1 : type == WX_VALUE_WORD ? 2 : 4);
  return raw;
}

// The lowest byte becomes out[0], so 0x000000FF gives 1, 0, 0, 0.
void BoundFloats(DWORD colour, float out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<float>((colour >> (8 * i)) & 0xFF) / 255.0f;
}

}  // namespace

// The table ends at the row with id 0. The controls keep pointers into it, so it must outlive
// them. Initialisation waits until all rows are placed, because a kit radio button's start-up can
// uncheck its neighbours through their rows.
bool WXBindControls(HWND dialog, SWXControlBinding* table) {
  if (dialog == nullptr || table == nullptr) return false;
  std::vector<std::pair<HWND, SWXControlBinding*>> bound;
  for (SWXControlBinding* row = table; row->id != 0; ++row) {
    HWND control = BoundFind(dialog, row->id);
    const BYTE kind = BoundKindOf(control);
    if (kind == 0) continue;
    // The kind must be set before WXShowBoundValue runs, since BoundRow refuses a row whose kind
    // does not match.
    row->kind = kind;
    SetWindowLongPtrA(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(row));
    WXShowBoundValue(control, row);
    bound.emplace_back(control, row);
  }
  bool ok = true;
  // A nonzero answer marks a failure, but the remaining controls are still initialised.
  for (const auto& [control, row] : bound)
    if (SendMessageA(control, WX_KIT_INIT, 0, 0) != 0) ok = false;
  return ok;
}

void WXShowBoundValue(HWND control, const SWXControlBinding* given) {
  const SWXControlBinding* row = BoundRow(control, given);
  if (row == nullptr || row->variable == nullptr) return;
  switch (row->kind) {
    case WX_KIND_BUTTON: {
      // Check boxes and radio buttons use one byte of the variable whatever valueType says. Radio
      // buttons can share a variable, each with its own radioValue.
      const BYTE value = *static_cast<const BYTE*>(row->variable);
      const DWORD type = BoundButtonType(control);
      if (type == BS_AUTOCHECKBOX)
        SendMessageA(control, BM_SETCHECK, value != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
      else if (type == BS_AUTORADIOBUTTON)
        SendMessageA(control, BM_SETCHECK, value == row->radioValue ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    }
    // The message carries either the colour itself or a pointer to four floats. The button decides
    // which by the float flag in the same row.
    case WX_KIND_BUTTON_EX:
      if ((row->valueType & WX_BUTTON_COLOUR) != 0)
        SendMessageA(control, WX_BUTTON_SETCOLOR, *static_cast<const DWORD*>(row->variable), 0);
      else if ((row->valueType & WX_BUTTON_FLOAT_COLOUR) != 0)
        SendMessageA(control, WX_BUTTON_SETCOLOR, reinterpret_cast<WPARAM>(row->variable), 0);
      break;
    case WX_KIND_SPIN:
      // The value is read back after being set, so whatever the control made of it lands in the
      // variable. Showing a spin can therefore change the variable.
      SendMessageA(control, WX_SPIN_SETVALUE, 0, reinterpret_cast<LPARAM>(row->variable));
      SendMessageA(control, WX_SPIN_GETVALUE, 0, reinterpret_cast<LPARAM>(row->variable));
      break;
    default:
      break;
  }
}

void WXShowBoundValues(HWND window) {
  BoundEachBelow(window, [](HWND child) { WXShowBoundValue(child, nullptr); });
}

void WXReadBoundValue(HWND control, const SWXControlBinding* given) {
  const SWXControlBinding* row = BoundRow(control, given);
  if (row == nullptr || row->variable == nullptr) return;
  switch (row->kind) {
    case WX_KIND_BUTTON: {
      const bool checked = SendMessageA(control, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
      const DWORD type = BoundButtonType(control);
      // An unchecked radio button writes nothing, so it cannot overwrite the value of the checked
      // one, whatever order they are read in.
      if (type == BS_AUTOCHECKBOX) *static_cast<BYTE*>(row->variable) = checked ? 1 : 0;
      else if (type == BS_AUTORADIOBUTTON && checked) *static_cast<BYTE*>(row->variable) = row->radioValue;
      break;
    }
    // The button keeps its current colour in the row, so no message is needed to fetch it.
    case WX_KIND_BUTTON_EX:
      if ((row->valueType & WX_BUTTON_COLOUR) != 0) *static_cast<DWORD*>(row->variable) = row->colour;
      else if ((row->valueType & WX_BUTTON_FLOAT_COLOUR) != 0) BoundFloats(row->colour, static_cast<float*>(row->variable));
      break;
    case WX_KIND_SPIN:
      SendMessageA(control, WX_SPIN_GETVALUE, 1, reinterpret_cast<LPARAM>(row->variable));
      break;
    default:
      break;
  }
}

void WXReadBoundValues(HWND window) {
  BoundEachBelow(window, [](HWND child) { WXReadBoundValue(child, nullptr); });
}

bool WXIsBoundValueChanged(HWND control, const SWXControlBinding* given) {
  const SWXControlBinding* row = BoundRow(control, given);
  if (row == nullptr || row->variable == nullptr) return false;
  switch (row->kind) {
    case WX_KIND_BUTTON: {
      const bool checked = SendMessageA(control, BM_GETCHECK, 0, 0) == static_cast<LRESULT>(BST_CHECKED);
      const BYTE value = *static_cast<const BYTE*>(row->variable);
      const DWORD type = BoundButtonType(control);
      // Compares with exactly 0 or 1: a stored 2 shows as checked yet counts as changed, because
      // reading the box back would write 1.
      if (type == BS_AUTOCHECKBOX) return value != (checked ? 1 : 0);
      // If the variable holds 2 and the user moves from button 2 to button 3, both report a
      // change: 3 is checked but not stored, 2 is stored but not checked.
      if (type == BS_AUTORADIOBUTTON) return checked ? value != row->radioValue : value == row->radioValue;
      return false;
    }
    case WX_KIND_BUTTON_EX:
      if ((row->valueType & WX_BUTTON_COLOUR) != 0) return *static_cast<const DWORD*>(row->variable) != row->colour;
      // The floats are packed as the button packs them, so differences that vanish in eight bits
      // per channel do not count as a change.
      if ((row->valueType & WX_BUTTON_FLOAT_COLOUR) != 0)
        return WXPackFloatColour(static_cast<const float*>(row->variable)) != row->colour;
      return false;
    case WX_KIND_SPIN:
      return BoundSpinValue(control) != BoundStored(*row);
    default:
      return false;
  }
}

bool WXAnyBoundValueChanged(HWND window) {
  bool changed = false;
  // After the first change the walk goes on, but no further control is queried.
  BoundEachBelow(window, [&](HWND child) { changed = changed || WXIsBoundValueChanged(child, nullptr); });
  return changed;
}

bool WXBoundControlProc(HWND control, int field, DWORD_PTR value, DWORD mask) {
  if (BoundKindOf(control) == 0) return false;  // (no row: its user word is not one)
  auto* row = reinterpret_cast<SWXControlBinding*>(GetWindowLongPtrA(control, GWLP_USERDATA));
  if (row == nullptr || field < 0 || field > WX_FIELD_RADIO_VALUE) return false;
  const auto raw = static_cast<DWORD>(value);
  // The low byte of valueType decides how raw is read: for a byte, 0x1FF becomes 255.0. Other
  // types take the bits as a float. The value type must therefore be set before a typed minimum,
  // maximum or step.
  auto typed = [&]() {
    switch (static_cast<BYTE>(row->valueType)) {
      case WX_VALUE_BYTE: return static_cast<float>(raw & 0xFFu);
      case WX_VALUE_WORD: return static_cast<float>(raw & 0xFFFFu);
      case WX_VALUE_DWORD: return static_cast<float>(raw);
      default: {
        float f = 0.0f;
        std::memcpy(&f, &raw, sizeof f);
        return f;
      }
    }
  };
  // Bits are compared rather than floats, so 0.0 to -0.0 is a change and writing the same NaN
  // again is not.
  auto setFloat = [](float* target, float next) {
    DWORD before = 0, after = 0;
    std::memcpy(&before, target, 4);
    std::memcpy(&after, &next, 4);
    *target = next;
    return before != after;
  };
  auto setRaw = [](float* target, DWORD bits) {
    DWORD before = 0;
    std::memcpy(&before, target, 4);
    std::memcpy(target, &bits, 4);
    return before != bits;
  };
  switch (field) {
    case WX_FIELD_ID: {
      const auto id = static_cast<std::int32_t>(raw);
      const bool changed = row->id != id;
      row->id = id;
      return changed;
    }
    // A button's image index lives in the decimals member; ButtonPaint reads it from there.
    case WX_FIELD_IMAGE: {
      const auto image = static_cast<std::uint16_t>(raw);
      const bool changed = row->decimals != image;
      row->decimals = image;
      return changed;
    }
    case WX_FIELD_DECIMALS: {
      // Only the low byte is replaced: 0x0203 with raw 5 becomes 0x0205.
      const auto next = static_cast<std::uint16_t>((row->decimals & 0xFF00u) | (raw & 0xFFu));
      const bool changed = row->decimals != next;
      row->decimals = next;
      return changed;
    }
    case WX_FIELD_MINIMUM: return setFloat(&row->minimum, typed());
    case WX_FIELD_MINIMUM_RAW: return setRaw(&row->minimum, raw);
    case WX_FIELD_MAXIMUM: return setFloat(&row->maximum, typed());
    case WX_FIELD_MAXIMUM_RAW: return setRaw(&row->maximum, raw);
    case WX_FIELD_STEP: return setFloat(&row->step, typed());
    // The raw step is stored through the colour member, which kit buttons use for their colour.
    case WX_FIELD_STEP_RAW: {
      const bool changed = row->colour != raw;
      row->colour = raw;
      return changed;
    }
    case WX_FIELD_FLAGS: {
      // Only bits in mask change: 0x0104 with mask 0x0100 and value 0 becomes 0x0004.
      const auto next = static_cast<std::uint16_t>((row->valueType & ~mask) | (raw & mask));
      const bool changed = row->valueType != next;
      row->valueType = next;
      return changed;
    }
    case WX_FIELD_VALUE_TYPE: {
      const auto next = static_cast<std::uint16_t>((row->valueType & 0xFF00u) | (raw & 0xFFu));
      const bool changed = row->valueType != next;
      row->valueType = next;
      return changed;
    }
    case WX_FIELD_VARIABLE: {
      // Takes the full pointer-sized value; raw would cut a 64-bit address in half.
      void* next = reinterpret_cast<void*>(value);
      const bool changed = row->variable != next;
      row->variable = next;
      return changed;
    }
    // The range check above leaves only WX_FIELD_RADIO_VALUE for this case.
    default: {
      const auto next = static_cast<BYTE>(raw);
      const bool changed = row->radioValue != next;
      row->radioValue = next;
      return changed;
    }
  }
}

void WXEnableChildren(HWND window, bool enable, bool recursive) {
  for (HWND child : XxxChildWindows(window)) {
    char name[32] = {};
    GetClassNameA(child, name, sizeof name);
    if (std::strcmp(name, "Button") == 0 && BoundButtonType(child) == BS_GROUPBOX) continue;
    // A container's own enabled state is left alone. A child without children is set directly,
    // even with recursive.
    if (recursive && GetWindow(child, GW_CHILD) != nullptr) {
      WXEnableChildren(child, enable, true);
      continue;
    }
    EnableWindow(child, enable ? TRUE : FALSE);
  }
}

void WXEnableRange(HWND dialog, int first, int last, bool enable, bool exclusive) {
  HWND window = GetDlgItem(dialog, first);
  HWND end = GetDlgItem(dialog, last);
  if (window == nullptr) return;
  if (exclusive) window = GetWindow(window, GW_HWNDNEXT);
  // If the last control does not exist, end is null and the loop runs on to the last sibling.
  for (; window != nullptr; window = GetWindow(window, GW_HWNDNEXT)) {
    if (window == end && exclusive) break;
    EnableWindow(window, enable ? TRUE : FALSE);
    if (window == end) break;
  }
}

// count includes the control itself when include is set. The run stops early when the siblings
// end.
void WXEnableNext(HWND dialog, int id, int count, bool enable, bool include) {
  HWND window = GetDlgItem(dialog, id);
  if (window != nullptr && !include) window = GetWindow(window, GW_HWNDNEXT);
  for (int i = 0; i < count && window != nullptr; ++i, window = GetWindow(window, GW_HWNDNEXT))
    EnableWindow(window, enable ? TRUE : FALSE);
}
