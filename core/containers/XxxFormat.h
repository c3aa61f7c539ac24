// The one bounded printf-style formatter of the program.
//
// glibc's vsnprintf answers the length that the whole result would need when
// it does not fit; the program's callers test for overflow the Windows way,
// by a result of -1. Every bounded formatting goes through this wrapper so
// that the rule is the same everywhere.
#pragma once

#include <cstdarg>
#include <cstddef>

// Result of XxxVsnprintf when the output did not fit (it is cut).
inline constexpr int XXX_FORMAT_OVERFLOW = -1;
// Result of XxxVsnprintf when the formatter itself failed (bad conversion).
inline constexpr int XXX_FORMAT_ERROR = -2;

// Formats into buffer, which holds size bytes including the terminator.
// Answers the number of characters written (without the terminator) when the
// whole result fits in size - 1 characters; otherwise XXX_FORMAT_OVERFLOW and
// the buffer holds the first size - 1 characters. The buffer is always
// terminated when size is above 0; a null format formats as "".
int XxxVsnprintf(char* buffer, std::size_t size, const char* format, va_list args);
int XxxSnprintf(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Copies length characters of source (or all of it) into buffer, which holds
// size bytes including the terminator, cutting what does not fit. The buffer
// is always terminated when size is above 0.
void XxxCopyText(char* buffer, std::size_t size, const char* source, std::size_t length);
void XxxCopyText(char* buffer, std::size_t size, const char* source);
