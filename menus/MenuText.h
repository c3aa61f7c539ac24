// Small text helpers of the menus.
#pragma once

// Copies at most size - 1 characters of source into destination and always
// writes the terminating zero (at size - 1 when the source is as long or
// longer); with no source only the terminator is written. Nothing with a
// null destination or a size of 0 or less. Returns the characters copied.
int CopyTextBounded(char* destination, const char* source, int size);
