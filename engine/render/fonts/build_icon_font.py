#!/usr/bin/python3
"""Builds the app's "MaterialIcons" font from Debian's Material icon font.

The screens address icons by the code points of the rounded icon style. Debian ships the regular
style only, so each code point is mapped to the regular glyph of the same icon, found by its name
through the font's own ligature table (typing "bolt" in the font gives the bolt glyph). The result
holds just those glyphs, so the asset stays small.

Usage: build_icon_font.py SOURCE.ttf TABLE.txt OUTPUT.ttf
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable


def read_table(path):
    table = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line:
                code, name = line.split()
                table.append((int(code, 16), name))
    return table


def ligature_glyphs(font):
    """Maps each ligature's text (e.g. "link_off") to the glyph it produces."""
    cmap = font.getBestCmap()
    char_of_glyph = {}
    for code, glyph in cmap.items():
        char_of_glyph.setdefault(glyph, chr(code))
    result = {}
    for lookup in font["GSUB"].table.LookupList.Lookup:
        if lookup.LookupType != 4:
            continue
        for sub in lookup.SubTable:
            for first, ligatures in sub.ligatures.items():
                for lig in ligatures:
                    parts = [first] + list(lig.Component)
                    if all(p in char_of_glyph for p in parts):
                        text = "".join(char_of_glyph[p] for p in parts)
                        result.setdefault(text, lig.LigGlyph)
    return result


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    source, table_path, output = sys.argv[1:]
    font = TTFont(source)
    table = read_table(table_path)
    by_name = ligature_glyphs(font)
    missing = [name for _, name in table if name not in by_name]
    if missing:
        sys.exit(f"build_icon_font: {source} has no icon named {', '.join(missing)}")

    glyphs = sorted({by_name[name] for _, name in table})
    options = subset.Options()
    options.layout_features = []
    options.notdef_outline = True
    options.name_IDs = ["*"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(glyphs=glyphs)
    subsetter.subset(font)

    mapping = {code: by_name[name] for code, name in table}
    full = CmapSubtable.newSubtable(12)
    full.platformID, full.platEncID, full.language = 3, 10, 0
    full.cmap = dict(mapping)
    bmp = CmapSubtable.newSubtable(4)
    bmp.platformID, bmp.platEncID, bmp.language = 3, 1, 0
    bmp.cmap = {c: g for c, g in mapping.items() if c <= 0xFFFF}
    font["cmap"].tables = [bmp, full]

    for record in font["name"].names:
        if record.nameID in (1, 4, 16):
            record.string = "MaterialIcons"
        elif record.nameID == 6:
            record.string = "MaterialIcons-Regular"
    font.save(output)


if __name__ == "__main__":
    main()
