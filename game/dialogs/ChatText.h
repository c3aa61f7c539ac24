// Chat lines that came from other machines are outside data: before the
// chat output or the chat log shows one, the GUI's own text marks that a
// peer could use to dress a line up as a notice (colour, half line, tab
// stop) are taken out, broken UTF-8 becomes '?', and the line is cut to
// the chat's length without splitting a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The longest chat line in bytes.
inline constexpr std::size_t kChatLineMax = 255;

// The line as the output and the log may show it.
std::string FilterChatLine(std::string_view text);
// The first bytes of text, at most maxBytes, ending on a character
// boundary of well-formed UTF-8.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);
