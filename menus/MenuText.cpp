/*
 * Puts text into menu labels and character buffers and writes menu warnings; a missing text counts
 * as an empty one.
 */
#include "menus/MenuText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/containers/XxxString.h"
#include "core/errors/XxxLog.h"
#include "gui/GuiText.h"
#include "gui/controls/GuiLabel.h"

int CopyTextBounded(char* destination, const char* source, int size) {
  if (destination == nullptr || size <= 0) return 0;
  // The count stops one short of size to leave room for the terminator: size 4 and "menus" copy
  // "men" and put the zero at index 3.
  int length = 0;
  if (source != nullptr) {
    while (length < size - 1 && source[length] != '\0') ++length;
    std::memcpy(destination, source, static_cast<size_t>(length));
  }
  destination[length] = '\0';
  return length;
}

void SetMenuLabelText(CGuiLabel* label, const char* text) {
  if (label == nullptr) return;
  label->SetPropertyByName("Text", text != nullptr ? text : "");
  label->LayoutText(label->GetAlign());
}

void SetLabelTextFitted(CGuiLabel* label, const char* text) {
  if (label == nullptr) return;
  // GuiFitText shortens the string it is given, so it works on a copy and the caller's text stays
  // whole.
  CXxxString fitted(text != nullptr ? text : "");
  GuiFitText(fitted, label->GetObjectRect().Width(), label->GetFont());
  SetMenuLabelText(label, fitted.GetText());
}

void MenuLogWarning(const char* format, ...) {
  char line[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  std::fprintf(stderr, "MENU: (WARNING) %s\n", line);
  XxxLog("MENU: (WARNING) %s", line);
}
