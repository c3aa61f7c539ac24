#!/usr/bin/env python3
"""Writes the names of the profile's countries and world regions into the
master text workbook: one row "Country.<code3>.Name" for every row of the
country table in core/system/Countries.cpp and one "Region.<name>.Name" for
every region there.

The country names are the English short names of the iso-codes package
(/usr/share/iso-codes/json/iso_3166-1.json, the common name where it has
one; withdrawn codes from iso_3166-3.json); the few names below override
them where the package's name is a long official form. Rows already in the
workbook under these identifiers are replaced, every other row is kept as it
stands. Run from the source tree's top:

    python3 tools/text/make_place_texts.py
"""
import json
import re
import sys
from xml.sax.saxutils import escape

WORKBOOK = "data/Archive/Localization/Master/English (United States) {0409}.xml"
COUNTRIES = "core/system/Countries.cpp"
ISO_CURRENT = "/usr/share/iso-codes/json/iso_3166-1.json"
ISO_WITHDRAWN = "/usr/share/iso-codes/json/iso_3166-3.json"
CATEGORY = "Countries"

# Shorter forms of names the package gives in their official or inverted form.
COUNTRY_NAMES = {
    "???": "Unknown",
    "ANT": "Netherlands Antilles",
    "BOL": "Bolivia",
    "FSM": "Micronesia",
    "IRN": "Iran",
    "KOR": "South Korea",
    "PRK": "North Korea",
    "LAO": "Laos",
    "MDA": "Moldova",
    "PSE": "Palestine",
    "RUS": "Russia",
    "SYR": "Syria",
    "TWN": "Taiwan",
    "TZA": "Tanzania",
    "VEN": "Venezuela",
    "VNM": "Vietnam",
    "VAT": "Vatican City",
    "YUG": "Yugoslavia",
    "SCG": "Serbia and Montenegro",
    "ZAR": "Zaire",
    "TMP": "East Timor",
    "FXX": "Metropolitan France",
    "FLK": "Falkland Islands",
    "SHN": "Saint Helena",
    "VGB": "British Virgin Islands",
    "VIR": "US Virgin Islands",
}

REGION_NAMES = {
    "???": "Unknown",
    "America": "America",
    "NorthAmerica": "North America",
    "Caribbean": "Caribbean",
    "CentralAmerica": "Central America",
    "SouthAmerica": "South America",
    "Africa": "Africa",
    "CentralAfrica": "Central Africa",
    "EastAfrica": "East Africa",
    "NorthernAfrica": "Northern Africa",
    "SouthernAfrica": "Southern Africa",
    "WestAfrica": "West Africa",
    "Asia": "Asia",
    "EastAsia": "East Asia",
    "Pacific": "Pacific",
    "SouthAsia": "South Asia",
    "SouthEastAsia": "South-East Asia",
    "Europe": "Europe",
    "BalticStates": "Baltic States",
    "CIS": "CIS",
    "EasternEurope": "Eastern Europe",
    "MiddleEast": "Middle East",
    "SouthEastEurope": "South-East Europe",
    "WesternEurope": "Western Europe",
}

ROW = """      <Row>
        <Cell ss:StyleID="s3">
          <Data ss:Type="String">{text}</Data>
        </Cell>
        <Cell>
          <Data ss:Type="String">{text}</Data>
        </Cell>
        <Cell>
          <Data ss:Type="String">{key}</Data>
        </Cell>
        <Cell>
          <Data ss:Type="String">{category}</Data>
        </Cell>
      </Row>
"""


def iso_names():
    names = {}
    with open(ISO_WITHDRAWN, encoding="utf-8") as f:
        for entry in json.load(f)["3166-3"]:
            names[entry["alpha_3"]] = entry["name"]
    with open(ISO_CURRENT, encoding="utf-8") as f:
        for entry in json.load(f)["3166-1"]:
            names[entry["alpha_3"]] = entry.get("common_name", entry["name"])
    return names


def table_rows():
    source = open(COUNTRIES, encoding="utf-8").read()
    countries = re.findall(r'\{"[A-Z?]{2}", "[A-Z?]{2}", "([A-Z?]{3})", "[A-Z?]{3}", XXX_REGION_\w+\}', source)
    regions = re.findall(r'\{XXX_REGION_\w+, "([^"]+)", XXX_REGION_\w+, (?:true|false)\}', source)
    return countries, regions


def main():
    countries, regions = table_rows()
    if len(countries) != 241 or len(regions) != 24:
        sys.exit(f"{COUNTRIES}: {len(countries)} countries and {len(regions)} regions read, 241 and 24 expected")
    names = iso_names()
    rows = []
    for code in countries:
        name = COUNTRY_NAMES.get(code) or names.get(code)
        if name is None:
            sys.exit(f"no name for the country {code}")
        rows.append(ROW.format(text=escape(name), key=f"Country.{code}.Name", category=CATEGORY))
    for region in regions:
        if region not in REGION_NAMES:
            sys.exit(f"no name for the region {region}")
        rows.append(ROW.format(text=escape(REGION_NAMES[region]), key=f"Region.{region}.Name", category=CATEGORY))

    text = open(WORKBOOK, encoding="utf-8").read()
    generated = re.compile(r'<Data ss:Type="String">(?:Country|Region)\.(?!Any\.)[^<]*\.Name</Data>')
    kept = re.sub(r"      <Row>\n.*?      </Row>\n", lambda m: "" if generated.search(m.group(0)) else m.group(0),
                  text, flags=re.S)
    end = kept.rindex("    </Table>")
    with open(WORKBOOK, "w", encoding="utf-8", newline="\n") as f:
        f.write(kept[:end] + "".join(rows) + kept[end:])


if __name__ == "__main__":
    main()
