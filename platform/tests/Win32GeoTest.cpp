// The user's country from the locale variables, through the geographic
// functions found by name and through the locale information.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Win32Error.h"
#include "platform/win32/Win32Geo.h"

namespace {

// Saves the three locale variables and clears them, so a test starts without the locale of the
// machine it runs on, then puts them back.
class Win32GeoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
      const char* v = std::getenv(name);
      // The value is copied at once, since the pointer from getenv may not outlive the unsetenv
      // below. The flag keeps "not set" apart from "set but empty".
      m_Saved.emplace_back(name, v != nullptr ? std::make_pair(true, std::string(v)) : std::make_pair(false, std::string()));
      unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : m_Saved) {
      if (value.first)
        setenv(name.c_str(), value.second.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    // Done here rather than in the test that turns the functions off, so they come back even when
    // that test stops early.
    XxxSetGeoFunctionsAvailable(true);
  }
  // Each entry is a name, whether it was set, and its value.
  std::vector<std::pair<std::string, std::pair<bool, std::string>>> m_Saved;
};

// LC_ALL goes before LC_MESSAGES, and that before LANG. An empty value is passed over, but "C"
// counts as set and ends the search: with LC_ALL "C" and LANG "de_DE" there is no country. The
// country is the two letters after the underscore in upper case, so "pt_br" gives BR, while
// "de_DEU" and "de_1E" give none.
TEST_F(Win32GeoTest, CountryOfTheFirstLocaleVariableThatIsSet) {
  struct SCase {
    const char* all;
    const char* messages;
    const char* lang;
    const char* country;  // "" for none
  };
  const SCase cases[] = {
      {nullptr, nullptr, "de_DE.UTF-8", "DE"},
      {nullptr, nullptr, "pt_br", "BR"},
      {nullptr, nullptr, "sr_RS@latin", "RS"},
      {nullptr, "fr_CA.UTF-8", "de_DE.UTF-8", "CA"},
      {"it_IT", "fr_CA", "de_DE", "IT"},
      {"", nullptr, "de_AT", "AT"},
      {nullptr, nullptr, "C", ""},
      {nullptr, nullptr, "POSIX", ""},
      {nullptr, nullptr, "C.UTF-8", ""},
      {nullptr, nullptr, "de", ""},
      {nullptr, nullptr, "de_DEU", ""},
      {nullptr, nullptr, "de_1E", ""},
      {"C", nullptr, "de_DE", ""},
      {nullptr, nullptr, nullptr, ""},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.all ? c.all : "-") + "|" + (c.messages ? c.messages : "-") + "|" +
                 (c.lang ? c.lang : "-"));
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    const char* values[] = {c.all, c.messages, c.lang};
    // Variables without a value are removed, or one set by the previous case would leak into this
    // one.
    for (int i = 0; i < 3; ++i) {
      if (values[i] != nullptr)
        setenv(names[i], values[i], 1);
      else
        unsetenv(names[i]);
    }
    // Filled without a terminator, so building the string below relies on XxxLocaleCountry ending
    // the text, also when it finds no country.
    char code[3] = {'?', '?', '?'};
    EXPECT_EQ(XxxLocaleCountry(code), c.country[0] != '\0');
    EXPECT_EQ(std::string(code), c.country);
    char info[32] = {};
    const int written = GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, info, sizeof(info));
    // The count includes the terminator, so two letters give 3.
    EXPECT_EQ(written, c.country[0] != '\0' ? 3 : 0);
    EXPECT_EQ(std::string(info), c.country);
    const GEOID geo = GetUserGeoID(GEOCLASS_NATION);
    EXPECT_EQ(geo == GEOID_NOT_AVAILABLE, c.country[0] == '\0');
    char iso[32] = {};
    // Without a country, geo is GEOID_NOT_AVAILABLE, and passing that on must yield 0.
    EXPECT_EQ(GetGeoInfoA(geo, GEO_ISO2, iso, sizeof(iso), 0), c.country[0] != '\0' ? 3 : 0);
    EXPECT_EQ(std::string(iso), c.country);
  }
}

TEST_F(Win32GeoTest, BuffersAtTheLimitAndOnePastIt) {
  setenv("LANG", "de_DE.UTF-8", 1);
  char text[3] = {};
  // With a null buffer of size 0 the call returns the size needed, here 3 for "DE" and its
  // terminator.
  EXPECT_EQ(GetGeoInfoA(GetUserGeoID(GEOCLASS_NATION), GEO_ISO2, nullptr, 0, 0), 3);
  EXPECT_EQ(GetGeoInfoA(GetUserGeoID(GEOCLASS_NATION), GEO_ISO2, text, 3, 0), 3);
  EXPECT_STREQ(text, "DE");
  // Two bytes would hold the letters but not the terminator, so the call fails instead of cutting
  // the text.
  EXPECT_EQ(GetGeoInfoA(GetUserGeoID(GEOCLASS_NATION), GEO_ISO2, text, 2, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SISO3166CTRYNAME, text, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Another class or type, or a location no nation has.
  EXPECT_EQ(GetUserGeoID(8), GEOID_NOT_AVAILABLE);
  EXPECT_EQ(GetGeoInfoA(GetUserGeoID(GEOCLASS_NATION), 5, text, 3, 0), 0);
  // The shift binds tighter than the or, so the location is 0x10000 | 0x4400 | 0x45 = 0x14445.
  EXPECT_EQ(GetGeoInfoA(0x10000 | 'D' << 8 | 'E', GEO_ISO2, text, 3, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Win32GeoTest, FunctionsAreFoundByNameUnlessTurnedOff) {
  HMODULE kernel = LoadLibraryA("KERNEL32.DLL");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(LoadLibraryA("user32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // The lookup must hand out the very function that a direct call reaches, hence the comparison of
  // addresses.
  EXPECT_EQ(reinterpret_cast<PFN_GETUSERGEOID>(GetProcAddress(kernel, "GetUserGeoID")), &GetUserGeoID);
  EXPECT_EQ(reinterpret_cast<PFN_GETGEOINFOA>(GetProcAddress(kernel, "GetGeoInfoA")), &GetGeoInfoA);
  EXPECT_EQ(GetProcAddress(kernel, "GetGeoInfoW"), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "GetUserGeoID"), nullptr);
  // Takes effect on a module handle that is already open: the name found above is now missing.
  XxxSetGeoFunctionsAvailable(false);
  EXPECT_EQ(GetProcAddress(kernel, "GetUserGeoID"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(FreeLibrary(kernel), TRUE);
}

}  // namespace
