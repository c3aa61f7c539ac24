// The "C" locale for the numbers of the tree list's cells: while an object
// lives, this thread formats and reads numbers with "." as the decimal point
// whatever the user's locale.
#pragma once

#include <clocale>
#include <locale.h>

class CTreeListCLocale {
 public:
  CTreeListCLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c != static_cast<locale_t>(nullptr)) m_Previous = uselocale(c);
  }
  ~CTreeListCLocale() {
    if (m_Previous != static_cast<locale_t>(nullptr)) uselocale(m_Previous);
  }
  CTreeListCLocale(const CTreeListCLocale&) = delete;
  CTreeListCLocale& operator=(const CTreeListCLocale&) = delete;

 private:
  locale_t m_Previous = static_cast<locale_t>(nullptr);
};
