/*
 * Holds the fixed tables of countries and regions and answers lookups by country code or region
 * flag. Both tables keep their "unknown" entry in row 0, and the lookups return that row instead
 * of null when nothing matches, so callers can use the result directly. The name functions build
 * on the lookups: a country or region becomes a text key, and the key goes to XxxGetLocalizedText.
 * The tables are constant and shared, so the returned row pointers stay valid for the whole run
 * and must not be freed.
 */
#include "core/system/Countries.h"

#include <cstring>
#include <string>

#include "core/system/XxxSystem.h"

namespace {

// Bouvet Island and Heard Island count with southern Africa; the countries of
// South America, South Georgia and the Falklands with South America.
const SXxxCountry kCountries[XXX_COUNTRY_COUNT] = {
    {"??", "??", "???", "???", XXX_REGION_UNKNOWN},
    {"AD", "AD", "AND", "AND", XXX_REGION_WESTERNEUROPE},
    {"AE", "AE", "ARE", "ARE", XXX_REGION_MIDDLEEAST},
    {"AF", "AF", "AFG", "AFG", XXX_REGION_SOUTHASIA},
    {"AG", "AG", "ATG", "ATG", XXX_REGION_CARIBBEAN},
    {"AI", "AI", "AIA", "AIA", XXX_REGION_CARIBBEAN},
    {"AL", "AL", "ALB", "ALB", XXX_REGION_SOUTHEASTEUROPE},
    {"AM", "AM", "ARM", "ARM", XXX_REGION_CIS},
    {"AN", "AN", "ANT", "ANT", XXX_REGION_CARIBBEAN},
    {"AO", "AO", "AGO", "AGO", XXX_REGION_SOUTHERNAFRICA},
    {"AQ", "AQ", "ATA", "ATA", XXX_REGION_UNKNOWN},
    {"AR", "AR", "ARG", "ARG", XXX_REGION_SOUTHAMERICA},
    {"AS", "AS", "ASM", "ASM", XXX_REGION_PACIFIC},
    {"AT", "AT", "AUT", "AUT", XXX_REGION_WESTERNEUROPE},
    {"AU", "AU", "AUS", "AUS", XXX_REGION_PACIFIC},
    {"AW", "AW", "ABW", "ABW", XXX_REGION_CARIBBEAN},
    {"AZ", "AZ", "AZE", "AZE", XXX_REGION_CIS},
    {"BA", "BA", "BIH", "BIH", XXX_REGION_SOUTHEASTEUROPE},
    {"BB", "BB", "BRB", "BRB", XXX_REGION_CARIBBEAN},
    {"BD", "BD", "BGD", "BGD", XXX_REGION_SOUTHASIA},
    {"BE", "BE", "BEL", "BEL", XXX_REGION_WESTERNEUROPE},
    {"BF", "BF", "BFA", "BFA", XXX_REGION_WESTAFRICA},
    {"BG", "BG", "BGR", "BGR", XXX_REGION_SOUTHEASTEUROPE},
    {"BH", "BH", "BHR", "BHR", XXX_REGION_MIDDLEEAST},
    {"BI", "BI", "BDI", "BDI", XXX_REGION_CENTRALAFRICA},
    {"BJ", "BJ", "BEN", "BEN", XXX_REGION_WESTAFRICA},
    {"BM", "BM", "BMU", "BMU", XXX_REGION_CARIBBEAN},
    {"BN", "BN", "BRN", "BRN", XXX_REGION_SOUTHEASTASIA},
    {"BO", "BO", "BOL", "BOL", XXX_REGION_SOUTHAMERICA},
    {"BR", "BR", "BRA", "BRA", XXX_REGION_SOUTHAMERICA},
    {"BS", "BS", "BHS", "BHS", XXX_REGION_CARIBBEAN},
    {"BT", "BT", "BTN", "BTN", XXX_REGION_SOUTHASIA},
    {"BV", "BV", "BVT", "BVT", XXX_REGION_SOUTHERNAFRICA},
    {"BW", "BW", "BWA", "BWA", XXX_REGION_SOUTHERNAFRICA},
    {"BY", "BY", "BLR", "BLR", XXX_REGION_CIS},
    {"BZ", "BZ", "BLZ", "BLZ", XXX_REGION_CENTRALAMERICA},
    {"CA", "CA", "CAN", "CAN", XXX_REGION_NORTHAMERICA},
    {"CC", "CC", "CCK", "CCK", XXX_REGION_SOUTHEASTASIA},
    {"CF", "CF", "CAF", "CAF", XXX_REGION_CENTRALAFRICA},
    {"CG", "CG", "COG", "COG", XXX_REGION_CENTRALAFRICA},
    {"CH", "CH", "CHE", "CHE", XXX_REGION_WESTERNEUROPE},
    {"CI", "CI", "CIV", "CIV", XXX_REGION_WESTAFRICA},
    {"CK", "CK", "COK", "COK", XXX_REGION_PACIFIC},
    {"CL", "CL", "CHL", "CHL", XXX_REGION_SOUTHAMERICA},
    {"CM", "CM", "CMR", "CMR", XXX_REGION_CENTRALAFRICA},
    {"CN", "CN", "CHN", "CHN", XXX_REGION_EASTASIA},
    {"CO", "CO", "COL", "COL", XXX_REGION_SOUTHAMERICA},
    {"CR", "CR", "CRI", "CRI", XXX_REGION_CENTRALAMERICA},
    {"CU", "CU", "CUB", "CUB", XXX_REGION_CARIBBEAN},
    {"CV", "CV", "CPV", "CPV", XXX_REGION_WESTAFRICA},
    {"CX", "CX", "CXR", "CXR", XXX_REGION_SOUTHEASTASIA},
    {"CY", "CY", "CYP", "CYP", XXX_REGION_SOUTHEASTEUROPE},
    {"CZ", "CZ", "CZE", "CZE", XXX_REGION_EASTERNEUROPE},
    {"DE", "DE", "DEU", "DEU", XXX_REGION_WESTERNEUROPE},
    {"DJ", "DJ", "DJI", "DJI", XXX_REGION_EASTAFRICA},
    {"DK", "DK", "DNK", "DNK", XXX_REGION_WESTERNEUROPE},
    {"DM", "DM", "DMA", "DMA", XXX_REGION_CARIBBEAN},
    {"DO", "DO", "DOM", "DOM", XXX_REGION_CARIBBEAN},
    {"DZ", "DZ", "DZA", "DZA", XXX_REGION_NORTHERNAFRICA},
    {"EC", "EC", "ECU", "ECU", XXX_REGION_SOUTHAMERICA},
    {"EE", "EE", "EST", "EST", XXX_REGION_BALTICSTATES},
    {"EG", "EG", "EGY", "EGY", XXX_REGION_NORTHERNAFRICA},
    {"EH", "EH", "ESH", "ESH", XXX_REGION_WESTAFRICA},
    {"ER", "ER", "ERI", "ERI", XXX_REGION_EASTAFRICA},
    {"ES", "ES", "ESP", "ESP", XXX_REGION_WESTERNEUROPE},
    {"ET", "ET", "ETH", "ETH", XXX_REGION_EASTAFRICA},
    {"FI", "FI", "FIN", "FIN", XXX_REGION_WESTERNEUROPE},
    {"FJ", "FJ", "FJI", "FJI", XXX_REGION_PACIFIC},
    {"FK", "FK", "FLK", "FLK", XXX_REGION_SOUTHAMERICA},
    {"FM", "FM", "FSM", "FSM", XXX_REGION_PACIFIC},
    {"FO", "FO", "FRO", "FRO", XXX_REGION_WESTERNEUROPE},
    {"FR", "FR", "FRA", "FRA", XXX_REGION_WESTERNEUROPE},
    {"FX", "FX", "FXX", "FXX", XXX_REGION_WESTERNEUROPE},
    {"GA", "GA", "GAB", "GAB", XXX_REGION_WESTAFRICA},
    {"GB", "GB", "GBR", "GBR", XXX_REGION_WESTERNEUROPE},
    {"GD", "GD", "GRD", "GRD", XXX_REGION_CARIBBEAN},
    {"GE", "GE", "GEO", "GEO", XXX_REGION_CIS},
    {"GF", "GF", "GUF", "GUF", XXX_REGION_SOUTHAMERICA},
    {"GH", "GH", "GHA", "GHA", XXX_REGION_WESTAFRICA},
    {"GI", "GI", "GIB", "GIB", XXX_REGION_WESTERNEUROPE},
    {"GL", "GL", "GRL", "GRL", XXX_REGION_NORTHAMERICA},
    {"GM", "GM", "GMB", "GMB", XXX_REGION_WESTAFRICA},
    {"GN", "GN", "GIN", "GIN", XXX_REGION_WESTAFRICA},
    {"GP", "GP", "GLP", "GLP", XXX_REGION_CARIBBEAN},
    {"GQ", "GQ", "GNQ", "GNQ", XXX_REGION_CENTRALAFRICA},
    {"GR", "GR", "GRC", "GRC", XXX_REGION_SOUTHEASTEUROPE},
    {"GS", "GS", "SGS", "SGS", XXX_REGION_SOUTHAMERICA},
    {"GT", "GT", "GTM", "GTM", XXX_REGION_CENTRALAMERICA},
    {"GU", "GU", "GUM", "GUM", XXX_REGION_PACIFIC},
    {"GW", "GW", "GNB", "GNB", XXX_REGION_WESTAFRICA},
    {"GY", "GY", "GUY", "GUY", XXX_REGION_SOUTHAMERICA},
    {"HK", "HK", "HKG", "HKG", XXX_REGION_EASTASIA},
    {"HM", "HM", "HMD", "HMD", XXX_REGION_SOUTHERNAFRICA},
    {"HN", "HN", "HND", "HND", XXX_REGION_CENTRALAMERICA},
    {"HR", "HR", "HRV", "HRV", XXX_REGION_SOUTHEASTEUROPE},
    {"HT", "HT", "HTI", "HTI", XXX_REGION_CARIBBEAN},
    {"HU", "HU", "HUN", "HUN", XXX_REGION_EASTERNEUROPE},
    {"ID", "ID", "IDN", "IDN", XXX_REGION_SOUTHEASTASIA},
    {"IE", "IE", "IRL", "IRL", XXX_REGION_WESTERNEUROPE},
    {"IL", "IL", "ISR", "ISR", XXX_REGION_MIDDLEEAST},
    {"IN", "IN", "IND", "IND", XXX_REGION_SOUTHASIA},
    {"IO", "IO", "IOT", "IOT", XXX_REGION_SOUTHASIA},
    {"IQ", "IQ", "IRQ", "IRQ", XXX_REGION_MIDDLEEAST},
    {"IR", "IR", "IRN", "IRN", XXX_REGION_MIDDLEEAST},
    {"IS", "IS", "ISL", "ISL", XXX_REGION_WESTERNEUROPE},
    {"IT", "IT", "ITA", "ITA", XXX_REGION_WESTERNEUROPE},
    {"JM", "JM", "JAM", "JAM", XXX_REGION_CARIBBEAN},
    {"JO", "JO", "JOR", "JOR", XXX_REGION_MIDDLEEAST},
    {"JP", "JP", "JPN", "JPN", XXX_REGION_EASTASIA},
    {"KE", "KE", "KEN", "KEN", XXX_REGION_EASTAFRICA},
    {"KG", "KG", "KGZ", "KGZ", XXX_REGION_CIS},
    {"KH", "KH", "KHM", "KHM", XXX_REGION_SOUTHEASTASIA},
    {"KI", "KI", "KIR", "KIR", XXX_REGION_PACIFIC},
    {"KM", "KM", "COM", "COM", XXX_REGION_SOUTHERNAFRICA},
    {"KN", "KN", "KNA", "KNA", XXX_REGION_CARIBBEAN},
    {"KP", "KP", "PRK", "PRK", XXX_REGION_EASTASIA},
    {"KR", "KR", "KOR", "KOR", XXX_REGION_EASTASIA},
    {"KW", "KW", "KWT", "KWT", XXX_REGION_MIDDLEEAST},
    {"KY", "KY", "CYM", "CYM", XXX_REGION_CARIBBEAN},
    {"KZ", "KZ", "KAZ", "KAZ", XXX_REGION_CIS},
    {"LA", "LA", "LAO", "LAO", XXX_REGION_SOUTHEASTASIA},
    {"LB", "LB", "LBN", "LBN", XXX_REGION_MIDDLEEAST},
    {"LC", "LC", "LCA", "LCA", XXX_REGION_CARIBBEAN},
    {"LI", "LI", "LIE", "LIE", XXX_REGION_WESTERNEUROPE},
    {"LK", "LK", "LKA", "LKA", XXX_REGION_SOUTHASIA},
    {"LR", "LR", "LBR", "LBR", XXX_REGION_WESTAFRICA},
    {"LS", "LS", "LSO", "LSO", XXX_REGION_SOUTHERNAFRICA},
    {"LT", "LT", "LTU", "LTU", XXX_REGION_BALTICSTATES},
    {"LU", "LU", "LUX", "LUX", XXX_REGION_WESTERNEUROPE},
    {"LV", "LV", "LVA", "LVA", XXX_REGION_BALTICSTATES},
    {"LY", "LY", "LBY", "LBY", XXX_REGION_NORTHERNAFRICA},
    {"MA", "MA", "MAR", "MAR", XXX_REGION_NORTHERNAFRICA},
    {"MC", "MC", "MCO", "MCO", XXX_REGION_WESTERNEUROPE},
    {"MD", "MD", "MDA", "MDA", XXX_REGION_CIS},
    {"MG", "MG", "MDG", "MDG", XXX_REGION_SOUTHERNAFRICA},
    {"MH", "MH", "MHL", "MHL", XXX_REGION_PACIFIC},
    {"MK", "MK", "MKD", "MKD", XXX_REGION_SOUTHEASTEUROPE},
    {"ML", "ML", "MLI", "MLI", XXX_REGION_WESTAFRICA},
    {"MM", "MM", "MMR", "MMR", XXX_REGION_SOUTHEASTASIA},
    {"MN", "MN", "MNG", "MNG", XXX_REGION_EASTASIA},
    {"MO", "MO", "MAC", "MAC", XXX_REGION_EASTASIA},
    {"MP", "MP", "MNP", "MNP", XXX_REGION_PACIFIC},
    {"MQ", "MQ", "MTQ", "MTQ", XXX_REGION_CARIBBEAN},
    {"MR", "MR", "MRT", "MRT", XXX_REGION_WESTAFRICA},
    {"MS", "MS", "MSR", "MSR", XXX_REGION_CARIBBEAN},
    {"MT", "MT", "MLT", "MLT", XXX_REGION_SOUTHEASTEUROPE},
    {"MU", "MU", "MUS", "MUS", XXX_REGION_SOUTHERNAFRICA},
    {"MV", "MV", "MDV", "MDV", XXX_REGION_SOUTHASIA},
    {"MW", "MW", "MWI", "MWI", XXX_REGION_SOUTHERNAFRICA},
    {"MX", "MX", "MEX", "MEX", XXX_REGION_CENTRALAMERICA},
    {"MY", "MY", "MYS", "MYS", XXX_REGION_SOUTHEASTASIA},
    {"MZ", "MZ", "MOZ", "MOZ", XXX_REGION_SOUTHERNAFRICA},
    {"NA", "NA", "NAM", "NAM", XXX_REGION_SOUTHERNAFRICA},
    {"NC", "NC", "NCL", "NCL", XXX_REGION_PACIFIC},
    {"NE", "NE", "NER", "NER", XXX_REGION_WESTAFRICA},
    {"NF", "NF", "NFK", "NFK", XXX_REGION_PACIFIC},
    {"NG", "NG", "NGA", "NGA", XXX_REGION_WESTAFRICA},
    {"NI", "NI", "NIC", "NIC", XXX_REGION_CENTRALAMERICA},
    {"NL", "NL", "NLD", "NLD", XXX_REGION_WESTERNEUROPE},
    {"NO", "NO", "NOR", "NOR", XXX_REGION_WESTERNEUROPE},
    {"NP", "NP", "NPL", "NPL", XXX_REGION_SOUTHASIA},
    {"NR", "NR", "NRU", "NRU", XXX_REGION_PACIFIC},
    {"NU", "NU", "NIU", "NIU", XXX_REGION_PACIFIC},
    {"NZ", "NZ", "NZL", "NZL", XXX_REGION_PACIFIC},
    {"OM", "OM", "OMN", "OMN", XXX_REGION_MIDDLEEAST},
    {"PA", "PA", "PAN", "PAN", XXX_REGION_CENTRALAMERICA},
    {"PE", "PE", "PER", "PER", XXX_REGION_SOUTHAMERICA},
    {"PF", "PF", "PYF", "PYF", XXX_REGION_PACIFIC},
    {"PG", "PG", "PNG", "PNG", XXX_REGION_PACIFIC},
    {"PH", "PH", "PHL", "PHL", XXX_REGION_SOUTHEASTASIA},
    {"PK", "PK", "PAK", "PAK", XXX_REGION_SOUTHASIA},
    {"PL", "PL", "POL", "POL", XXX_REGION_EASTERNEUROPE},
    {"PM", "PM", "SPM", "SPM", XXX_REGION_NORTHAMERICA},
    {"PN", "PN", "PCN", "PCN", XXX_REGION_PACIFIC},
    {"PR", "PR", "PRI", "PRI", XXX_REGION_CARIBBEAN},
    {"PS", "PS", "PSE", "PSE", XXX_REGION_MIDDLEEAST},
    {"PT", "PT", "PRT", "PRT", XXX_REGION_WESTERNEUROPE},
    {"PW", "PW", "PLW", "PLW", XXX_REGION_SOUTHEASTASIA},
    {"PY", "PY", "PRY", "PRY", XXX_REGION_SOUTHAMERICA},
    {"QA", "QA", "QAT", "QAT", XXX_REGION_MIDDLEEAST},
    {"RE", "RE", "REU", "REU", XXX_REGION_SOUTHERNAFRICA},
    {"RO", "RO", "ROU", "ROM", XXX_REGION_EASTERNEUROPE},
    {"RU", "RU", "RUS", "RUS", XXX_REGION_CIS},
    {"RW", "RW", "RWA", "RWA", XXX_REGION_CENTRALAFRICA},
    {"SA", "SA", "SAU", "SAU", XXX_REGION_MIDDLEEAST},
    {"SB", "SB", "SLB", "SLB", XXX_REGION_PACIFIC},
    {"SC", "SC", "SYC", "SYC", XXX_REGION_EASTAFRICA},
    {"SD", "SD", "SDN", "SDN", XXX_REGION_EASTAFRICA},
    {"SE", "SE", "SWE", "SWE", XXX_REGION_WESTERNEUROPE},
    {"SG", "SG", "SGP", "SGP", XXX_REGION_SOUTHEASTASIA},
    {"SH", "SH", "SHN", "SHN", XXX_REGION_EASTAFRICA},
    {"SI", "SI", "SVN", "SVN", XXX_REGION_SOUTHEASTEUROPE},
    {"SJ", "SJ", "SJM", "SJM", XXX_REGION_WESTERNEUROPE},
    {"SK", "SK", "SVK", "SVK", XXX_REGION_EASTERNEUROPE},
    {"SL", "SL", "SLE", "SLE", XXX_REGION_WESTAFRICA},
    {"SM", "SM", "SMR", "SMR", XXX_REGION_WESTERNEUROPE},
    {"SN", "SN", "SEN", "SEN", XXX_REGION_WESTAFRICA},
    {"SO", "SO", "SOM", "SOM", XXX_REGION_EASTAFRICA},
    {"SR", "SR", "SUR", "SUR", XXX_REGION_SOUTHAMERICA},
    {"ST", "ST", "STP", "STP", XXX_REGION_WESTAFRICA},
    {"SV", "SV", "SLV", "SLV", XXX_REGION_CENTRALAMERICA},
    {"SY", "SY", "SYR", "SYR", XXX_REGION_MIDDLEEAST},
    {"SZ", "SZ", "SWZ", "SWZ", XXX_REGION_SOUTHERNAFRICA},
    {"TC", "TC", "TCA", "TCA", XXX_REGION_CARIBBEAN},
    {"TD", "TD", "TCD", "TCD", XXX_REGION_CENTRALAFRICA},
    {"TF", "TF", "ATF", "ATF", XXX_REGION_WESTERNEUROPE},
    {"TG", "TG", "TGO", "TGO", XXX_REGION_WESTAFRICA},
    {"TH", "TH", "THA", "THA", XXX_REGION_SOUTHEASTASIA},
    {"TJ", "TJ", "TJK", "TJK", XXX_REGION_CIS},
    {"TK", "TK", "TKL", "TKL", XXX_REGION_PACIFIC},
    {"TL", "TP", "TLS", "TMP", XXX_REGION_SOUTHEASTASIA},
    {"TM", "TM", "TKM", "TKM", XXX_REGION_CIS},
    {"TN", "TN", "TUN", "TUN", XXX_REGION_NORTHERNAFRICA},
    {"TO", "TO", "TON", "TON", XXX_REGION_PACIFIC},
    {"TR", "TR", "TUR", "TUR", XXX_REGION_SOUTHEASTEUROPE},
    {"TT", "TT", "TTO", "TTO", XXX_REGION_CARIBBEAN},
    {"TV", "TV", "TUV", "TUV", XXX_REGION_PACIFIC},
    {"TW", "TW", "TWN", "TWN", XXX_REGION_EASTASIA},
    {"TZ", "TZ", "TZA", "TZA", XXX_REGION_EASTAFRICA},
    {"UA", "UA", "UKR", "UKR", XXX_REGION_CIS},
    {"UG", "UG", "UGA", "UGA", XXX_REGION_EASTAFRICA},
    {"UM", "UM", "UMI", "UMI", XXX_REGION_NORTHAMERICA},
    {"US", "US", "USA", "USA", XXX_REGION_NORTHAMERICA},
    {"UY", "UY", "URY", "URY", XXX_REGION_SOUTHAMERICA},
    {"UZ", "UZ", "UZB", "UZB", XXX_REGION_CIS},
    {"VA", "VA", "VAT", "VAT", XXX_REGION_WESTERNEUROPE},
    {"VC", "VC", "VCT", "VCT", XXX_REGION_CARIBBEAN},
    {"VE", "VE", "VEN", "VEN", XXX_REGION_SOUTHAMERICA},
    {"VG", "VG", "VGB", "VGB", XXX_REGION_CARIBBEAN},
    {"VI", "VI", "VIR", "VIR", XXX_REGION_CARIBBEAN},
    {"VN", "VN", "VNM", "VNM", XXX_REGION_SOUTHEASTASIA},
    {"VU", "VU", "VUT", "VUT", XXX_REGION_PACIFIC},
    {"WF", "WF", "WLF", "WLF", XXX_REGION_PACIFIC},
    {"WS", "WS", "WSM", "WSM", XXX_REGION_PACIFIC},
    {"YE", "YE", "YEM", "YEM", XXX_REGION_MIDDLEEAST},
    {"YT", "YT", "MYT", "MYT", XXX_REGION_SOUTHERNAFRICA},
    {"YU", "YU", "YUG", "YUG", XXX_REGION_SOUTHEASTEUROPE},
    {"ZA", "ZA", "ZAF", "ZAF", XXX_REGION_SOUTHERNAFRICA},
    {"ZM", "ZM", "ZMB", "ZMB", XXX_REGION_SOUTHERNAFRICA},
    {"ZR", "ZR", "ZAR", "ZAR", XXX_REGION_SOUTHERNAFRICA},
    {"ZW", "ZW", "ZWE", "ZWE", XXX_REGION_SOUTHERNAFRICA},
};

// The regions form two levels: America, Africa, Asia and Europe have the unknown region as parent,
// and the finer regions below name one of these four. The last field is false for the unknown
// region and the four large ones and true for the finer ones. Country rows use the finer regions
// or the unknown one, so a country's continent is found through the parent. The names are also
// part of the text keys, so renaming one changes the key that is looked up. A row missing against
// XXX_REGION_COUNT would leave a zero-filled entry at the end.
const SXxxRegion kRegions[XXX_REGION_COUNT] = {
    {XXX_REGION_UNKNOWN, "???", XXX_REGION_UNKNOWN, false},
    {XXX_REGION_AMERICA, "America", XXX_REGION_UNKNOWN, false},
    {XXX_REGION_NORTHAMERICA, "NorthAmerica", XXX_REGION_AMERICA, true},
    {XXX_REGION_CARIBBEAN, "Caribbean", XXX_REGION_AMERICA, true},
    {XXX_REGION_CENTRALAMERICA, "CentralAmerica", XXX_REGION_AMERICA, true},
    {XXX_REGION_SOUTHAMERICA, "SouthAmerica", XXX_REGION_AMERICA, true},
    {XXX_REGION_AFRICA, "Africa", XXX_REGION_UNKNOWN, false},
    {XXX_REGION_CENTRALAFRICA, "CentralAfrica", XXX_REGION_AFRICA, true},
    {XXX_REGION_EASTAFRICA, "EastAfrica", XXX_REGION_AFRICA, true},
    {XXX_REGION_NORTHERNAFRICA, "NorthernAfrica", XXX_REGION_AFRICA, true},
    {XXX_REGION_SOUTHERNAFRICA, "SouthernAfrica", XXX_REGION_AFRICA, true},
    {XXX_REGION_WESTAFRICA, "WestAfrica", XXX_REGION_AFRICA, true},
    {XXX_REGION_ASIA, "Asia", XXX_REGION_UNKNOWN, false},
    {XXX_REGION_EASTASIA, "EastAsia", XXX_REGION_ASIA, true},
    {XXX_REGION_PACIFIC, "Pacific", XXX_REGION_ASIA, true},
    {XXX_REGION_SOUTHASIA, "SouthAsia", XXX_REGION_ASIA, true},
    {XXX_REGION_SOUTHEASTASIA, "SouthEastAsia", XXX_REGION_ASIA, true},
    {XXX_REGION_EUROPE, "Europe", XXX_REGION_UNKNOWN, false},
    {XXX_REGION_BALTICSTATES, "BalticStates", XXX_REGION_EUROPE, true},
    {XXX_REGION_CIS, "CIS", XXX_REGION_EUROPE, true},
    {XXX_REGION_EASTERNEUROPE, "EasternEurope", XXX_REGION_EUROPE, true},
    {XXX_REGION_MIDDLEEAST, "MiddleEast", XXX_REGION_EUROPE, true},
    {XXX_REGION_SOUTHEASTEUROPE, "SouthEastEurope", XXX_REGION_EUROPE, true},
    {XXX_REGION_WESTERNEUROPE, "WesternEurope", XXX_REGION_EUROPE, true},
};

// Compares two codes without regard to the case of the letters A to Z. Both pointers must be
// non-null and the strings terminated; FindCountry checks the caller's code for null before it
// gets here. The whole strings must agree: "de" equals "DE", but "DE" against "DEU" fails at the
// third character, where a terminator meets 'u'.
bool SameCode(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // Folds by character range instead of tolower, so the result does not depend on the current
    // locale and negative char values are no problem. 'D' becomes 'D' - 'A' + 'a' = 'd';
    // characters outside A to Z stay as they are.
    const char x = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
    const char y = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
    if (x != y) return false;
    // Both characters are equal here, so testing one of them is enough to know that both strings
    // ended together. The mismatch test above has to come first: it stops the loop when just one
    // string has ended, before the pointers move past its terminator.
    if (x == '\0') return true;
  }
}

// The common search behind the two code lookups. The two callables pick which pair of code fields
// is compared, so the two-letter and three-letter searches share one loop and treat case, null and
// unknown codes alike. The scan is linear and takes the first row that matches, so if a code were
// entered in two rows, the later row could not be reached by it.
template <class Current, class Former>
const SXxxCountry* FindCountry(const char* code, Current current, Former former) {
  if (code != nullptr) {
    // Starts at 1 because row 0 is the fallback and not a country. Asking for its own placeholder
    // code still ends there, by way of the return below.
    for (int i = 1; i < XXX_COUNTRY_COUNT; ++i) {
      // Current and former code are tried on the same row before moving on, so data saved with a
      // former code still finds its country: "TP" and "TL" both lead to the same row. For most
      // rows the two codes are equal and the second comparison changes nothing.
      if (SameCode(current(kCountries[i]), code) || SameCode(former(kCountries[i]), code)) return &kCountries[i];
    }
  }
  // Reached for a null code as well as for one that no row has. A caller that must tell an unknown
  // country from a known one can compare the result with XxxGetCountryTable(), which points to
  // this same row.
  return &kCountries[0];
}

}  // namespace

// Points at row 0, the unknown entry, so a list of real countries starts at index 1. The table has
// no end marker; loops have to stop at XXX_COUNTRY_COUNT.
const SXxxCountry* XxxGetCountryTable() { return kCountries; }
// Runs to XXX_REGION_COUNT entries, also without an end marker. The large regions are rows of
// their own among the finer ones, so a caller listing regions has to tell the two levels apart by
// the row's fields.
const SXxxRegion* XxxGetRegionTable() { return kRegions; }

// Matches the two-letter codes, current or former, in either case: "ro" finds Romania's row. A
// three-letter code such as "ROU" matches no row here and gives the unknown country; it belongs in
// XxxFindCountryByCode3.
const SXxxCountry* XxxFindCountryByCode2(const char* code) {
  return FindCountry(code, [](const SXxxCountry& c) { return c.code2; }, [](const SXxxCountry& c) { return c.oldCode2; });
}

// Matches the three-letter codes in the same way. "ROU" and the former "ROM" return the same row
// pointer, so countries found through different codes can be compared by address.
const SXxxCountry* XxxFindCountryByCode3(const char* code) {
  return FindCountry(code, [](const SXxxCountry& c) { return c.code3; }, [](const SXxxCountry& c) { return c.oldCode3; });
}

// Finds the row whose flag equals the given value. The comparison is on the whole DWORD and not
// bit by bit, so a value combining several regions is not taken apart: unless it equals the flag
// of one row, the result is the unknown region.
const SXxxRegion* XxxFindRegion(DWORD flag) {
  for (const SXxxRegion& region : kRegions) {
    if (region.flag == flag) return &region;
  }
  // The functions below read name or parent straight from the result without a null check, so this
  // fallback has to stay a real row.
  return &kRegions[0];
}

CXxxString XxxGetCountryNameKey(const SXxxCountry* country) {
  if (country == nullptr) country = &kCountries[0];
  // Starting from a std::string makes the + signs join text; two bare character pointers could not
  // be added. The joined temporary lives until the end of this statement, so its characters still
  // exist while the CXxxString is constructed from them.
  return CXxxString((std::string("Country.") + country->code3 + ".Name").c_str());
}

CXxxString XxxGetRegionNameKey(DWORD region) {
  return CXxxString((std::string("Region.") + XxxFindRegion(region)->name + ".Name").c_str());
}

// Goes through the key, so null is accepted here too and asks for the text of the unknown country.
// The lookup runs again on each call and nothing is kept here.
CXxxString XxxGetCountryName(const SXxxCountry* country) {
  return XxxGetLocalizedText(XxxGetCountryNameKey(country), CXxxString());
}

// Takes the region flag, not a row pointer as XxxGetCountryName does; a country's own region field
// can be passed directly.
CXxxString XxxGetRegionName(DWORD region) { return XxxGetLocalizedText(XxxGetRegionNameKey(region), CXxxString()); }

// Returns the name as it stands in the table, such as "SouthEastAsia", without asking for a
// localized text. The pointer leads to constant data and must not be freed or written through.
const char* XxxGetRegionPlainName(DWORD region) { return XxxFindRegion(region)->name; }

// Goes one level up: the Caribbean gives America, and America gives the unknown region. The
// unknown region is its own parent, and a value without a row gives it too, so a loop climbing the
// levels has to stop at XXX_REGION_UNKNOWN or it would not end.
DWORD XxxGetRegionParent(DWORD region) { return XxxFindRegion(region)->parent; }
