// The start-up steps that read the registry, and the keys they read.
#pragma once

#include "platform/win32/Win32Types.h"

inline constexpr const char* kMachineKey = "HKEY_LOCAL_MACHINE\\Software\\Tessaly\\Morventa\\";
inline constexpr const char* kUserKey = "HKEY_CURRENT_USER\\Software\\Tessaly\\Morventa\\";
inline constexpr const char* kAccountTestKey = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tessaly Games\\Test";
inline constexpr const char* kDeveloperKey = "HKEY_LOCAL_MACHINE\\Software\\Duskmere\\Morventa\\";

// "Obtain product version": "Product Version" (else "0.0") parsed into the
// product version, whose major and minor numbers go into the program's
// version records; the text is written back, and a failed write sets the
// product version's major number to 255.
void ObtainProductVersion();
// "Obtain download URL".
void ObtainDownloadUrl();
// "Obtain language": "Language" of the user's key, else the machine's; the
// language table's entry of it (English for an id it does not have) becomes
// the current language, which the game data gets.
void ObtainLanguage();
// "Obtain Kestrom locale": "Language" of the test key as text, else "en_US".
void ObtainKestromLocale();
// "Obtain Kestrom host and port": "Tessaly Kestrom host", cut at ':' with
// the number behind it as the port (0 without one).
void ObtainKestromHostAndPort();
// True on the user's first start ("Has been run" missing or 0), which it
// then marks.
bool IsFirstRunByUser();
// The text of name under the developer key; empty when missing or not text.
void ReadDeveloperPath(const char* name, char* buffer, int size);
