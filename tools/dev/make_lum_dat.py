#!/usr/bin/python3
"""Makes the sample exchange data file data/lum.dat.

The records are the North American prefixes (NPA-NXX) of the eastern states and
of Ontario and Quebec, with the place each one serves, as Debian's
python3-phonenumbers package holds them in its geocoding data. Each record gets
an invented switch name in the usual style of exchange codes: a four-letter
place code, the state or province, a building number and an equipment code.

The output depends only on that data: the records are sorted by prefix and every
choice is made by rule or by a stable hash, so running this again gives the
same file byte for byte.

    tools/dev/make_lum_dat.py                 writes data/lum.dat
    tools/dev/make_lum_dat.py --counts Q ...  also tells how many lines contain each Q
"""

import argparse
import collections
import pathlib
import re
import sys
import unicodedata
import zlib

try:
    from phonenumbers.geodata import GEOCODE_DATA
except ImportError:
    sys.exit("make_lum_dat.py: needs Debian's python3-phonenumbers package")

REGION = (
    "ME NH VT MA RI CT NY NJ PA DE MD DC VA WV NC SC GA FL "
    "OH MI IN KY TN AL MS IL WI ON QC"
).split()

# The characters the finder's listing font can show.
REPERTOIRE = set("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -!.,\\")

SWITCH_WIDTH = 11
PLACE_WIDTH = 37  # keeps every record under 60 characters
PREFIXES_PER_BUILDING = 8
EQUIPMENT_CODES = ["DS0", "DS1", "DS2", "CG0", "CG1", "MG0", "ED0", "ED1"]
CONSONANTS = set("BCDFGHJKLMNPQRSTVWXYZ")


def to_repertoire(text):
    """Upper case, accents dropped, and only the listing font's characters."""
    text = text.replace("œ", "oe").replace("&", " and ").replace("/", "-").replace("'", "")
    text = unicodedata.normalize("NFKD", text)
    text = "".join(c for c in text if not unicodedata.combining(c)).upper()
    text = "".join(c if c in REPERTOIRE else " " for c in text)
    return " ".join(text.split())


def shortened(city, width):
    """The city cut at a word end so that it fits `width`."""
    while len(city) > width:
        city = city.rsplit(" ", 1)[0] if " " in city else city[:width]
    return city


def place_code(city):
    """Four letters naming the place: its initials and its consonants."""
    words = re.findall(r"[A-Z0-9]+", city)
    if len(words) == 1:
        head, rest = words[0][:1], words[0][1:]
    elif len(words) == 2:
        head = words[0][:1] + next((c for c in words[0][1:] if c in CONSONANTS), words[0][1:2])
        rest = words[1]
    else:
        head, rest = "".join(w[0] for w in words[:-1])[:3], words[-1]
    code = head + "".join(c for c in rest if c in CONSONANTS)
    code = (code + rest)[:4] if len(code) < 4 else code[:4]
    return code.ljust(4, "X")


def unique_place_codes(places):
    """A place code for every (city, state), no two alike within a state."""
    taken = set()
    codes = {}
    for city, state in sorted(places):
        code = place_code(city)
        letters = [c for c in city if c.isalnum()] + list("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
        for last in [code[3]] + letters:
            candidate = code[:3] + last
            if (candidate, state) not in taken:
                break
        taken.add((candidate, state))
        codes[(city, state)] = candidate
    return codes


def prefix_places():
    """(NPA-NXX, city, state) for every prefix of the region."""
    records = []
    for key, names in GEOCODE_DATA.items():
        if len(key) != 7 or not key.startswith("1"):
            continue
        parts = [part.strip() for part in names.get("en", "").split(",")]
        if len(parts) < 2 or parts[-1] not in REGION:
            continue
        city = shortened(to_repertoire(parts[-2]), PLACE_WIDTH - 4)
        if city:
            records.append((f"{key[1:4]}-{key[4:7]}", city, parts[-1]))
    return sorted(records)


def switch_names(records):
    """A switch name for every record: a place's prefixes fill its buildings in turn."""
    codes = unique_place_codes({(city, state) for _, city, state in records})
    served = collections.defaultdict(int)
    names = []
    for _, city, state in records:
        building = served[(city, state)] // PREFIXES_PER_BUILDING + 1
        served[(city, state)] += 1
        stem = f"{codes[(city, state)]}{state}{building:02d}"
        equipment = EQUIPMENT_CODES[zlib.crc32(stem.encode()) % len(EQUIPMENT_CODES)]
        names.append(stem + equipment)
    return names


def lum_lines():
    records = prefix_places()
    lines = []
    for name, (prefix, city, state) in zip(switch_names(records), records):
        line = f"{name:<{SWITCH_WIDTH}}  {prefix}  {city}, {state}"
        assert len(line) < 60 and set(line) <= REPERTOIRE, line
        lines.append(line)
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    default_output = pathlib.Path(__file__).resolve().parent.parent / "data" / "lum.dat"
    parser.add_argument("--output", type=pathlib.Path, default=default_output)
    parser.add_argument("--counts", nargs="*", default=[], metavar="QUERY")
    arguments = parser.parse_args()

    lines = lum_lines()
    arguments.output.write_bytes("".join(line + "\r\n" for line in lines).encode("ascii"))
    print(f"{arguments.output}: {len(lines)} records")
    for query in arguments.counts:
        print(f"{sum(query in line for line in lines):6d}  {query}")


if __name__ == "__main__":
    main()
