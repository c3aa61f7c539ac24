// Small text helpers of the menus.
#pragma once

class CGuiLabel;

// Copies at most size - 1 characters of source into destination and always
// writes the terminating zero (at size - 1 when the source is as long or
// longer); with no source only the terminator is written. Nothing with a
// null destination or a size of 0 or less. Returns the characters copied.
int CopyTextBounded(char* destination, const char* source, int size);

// Sets the label's text (null: empty), shortened with an ellipsis to the
// label's width in its font, and lays it out again. Nothing without a label.
void SetLabelTextFitted(CGuiLabel* label, const char* text);
// Sets the label's text unchanged and lays it out again.
void SetMenuLabelText(CGuiLabel* label, const char* text);

// "MENU: (WARNING) " and the formatted line, to standard error and the log.
void MenuLogWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
