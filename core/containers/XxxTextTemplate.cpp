/*
 * Cuts a template into segments, each an optional argument followed by literal text, and joins
 * them again with the arguments filled in. The literal parts point into m_Text, so that string
 * must stay unchanged while the segments are in use. The order of the SetArg calls decides which
 * number each text fills.
 */
#include "core/containers/XxxTextTemplate.h"

#include <cstring>

CXxxTextTemplate::CXxxTextTemplate(const CXxxString& text) : m_Text(text) { Parse(); }

void CXxxTextTemplate::Parse() {
  for (SSegment& segment : m_Segments) {
    segment.nPlaceholder = -1;
    segment.argument.MakeEmpty();
    segment.pText = "";
    segment.nLength = 0;
  }
  m_nSegments = 1;
  const char* text = m_Text.GetText();
  const int length = m_Text.GetLength();
  SSegment* current = &m_Segments[0];
  current->pText = text;
  int i = 0;
  while (i < length) {
    const bool room = m_nSegments < kMaxSegments;
    // "Hi {0}!" gives segment 0 with "Hi " and segment 1 with placeholder 0 and the literal "!".
    if (room && text[i] == '{' && i + 2 < length && text[i + 1] >= '0' && text[i + 1] <= '9' &&
        text[i + 2] == '}') {
      current = &m_Segments[m_nSegments++];
      current->nPlaceholder = text[i + 1] - '0';
      current->pText = text + i + 3;
      current->nLength = 0;
      i += 3;
    } else if (room && text[i] == '{' && i + 1 < length && text[i + 1] == '{') {
      // The first brace joins the current literal and a new segment starts behind the second:
      // "a{{b" becomes "a{" and "b", with no text copied.
      ++current->nLength;
      current = &m_Segments[m_nSegments++];
      current->pText = text + i + 2;
      current->nLength = 0;
      i += 2;
    } else {
      ++current->nLength;
      ++i;
    }
  }
}

void CXxxTextTemplate::SetArg(const CXxxString& text) {
  // Segment 0 holds the text before the first cut and has no placeholder.
  for (int i = 1; i < m_nSegments; ++i) {
    if (m_Segments[i].nPlaceholder == m_nNextArg) m_Segments[i].argument = text;
  }
  // The number advances even when no placeholder used it.
  ++m_nNextArg;
}

void CXxxTextTemplate::SetArgCopy(const CXxxString& text) {
  SetArg(CXxxString(text.GetText(), text.GetLength()));
}

CXxxString CXxxTextTemplate::Build() const {
  CXxxString out;
  BuildTo(out);
  return out;
}

void CXxxTextTemplate::BuildTo(CXxxString& out) const {
  int total = 0;
  for (int i = 0; i < m_nSegments; ++i) {
    total += m_Segments[i].argument.GetLength() + m_Segments[i].nLength;
  }
  char* p = out.GetBuffer(total);
  for (int i = 0; i < m_nSegments; ++i) {
    const SSegment& segment = m_Segments[i];
    std::memcpy(p, segment.argument.GetText(), static_cast<std::size_t>(segment.argument.GetLength()));
    p += segment.argument.GetLength();
    std::memcpy(p, segment.pText, static_cast<std::size_t>(segment.nLength));
    p += segment.nLength;
  }
}
