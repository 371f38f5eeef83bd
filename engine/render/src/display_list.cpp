/*
 * Checks and then plays a display list: a header followed by commands made of little-endian 32-bit
 * words. validateDisplayList walks every command once. It looks each opcode up in a table that
 * gives the command's length, which fields must be finite numbers and which field holds a cap. It
 * rejects wrong lengths, overruns, unknown caps, bad glyph sizes and flags, negative scales, and
 * saves and restores that do not pair up. playDisplayList walks the same list again and sends each
 * command to the Canvas, doing no bounds or opcode checks of its own, so it must only be given a
 * list the validator accepted. Paragraphs and fonts it cannot find are skipped, and their names
 * are returned as text.
 */
#include "display_list.h"

#include "text_painter.h"
#include "tw_display_list.h"
#include "tw_text.h"

#include <cmath>
#include <cstring>

namespace tw::render {

namespace {

// One row per opcode and layout, which the validator uses to size and check a command.
struct OpInfo {
    uint16_t opcode;
    const char* name;
    uint16_t words;     // the whole command, header included
    // Bits index the fields after the header; for example stroke_line's 0x1F marks fields 0 to 4
    // as numbers, while its cap and colour stay integers.
    uint32_t floatMask; // bit i: field i is a number that must be finite
    // The validator requires the value in this field to be at most TW_DL_CAP_ROUND.
    int capField;       // field holding a cap, or -1
};

// Colours, ids and caps are never in a floatMask, so any bit pattern is accepted for them; for
// example fill_rect is the header, four rect numbers (mask 0xF) and a colour word.
constexpr OpInfo kOps[] = {
    {TW_DL_SAVE, "save", 1, 0, -1},
    {TW_DL_RESTORE, "restore", 1, 0, -1},
    {TW_DL_SAVE_LAYER, "save_layer", 2, 0x1, -1},
    {TW_DL_TRANSLATE, "translate", 3, 0x3, -1},
    {TW_DL_SCALE, "scale", 3, 0x3, -1},
    {TW_DL_CLIP_RECT, "clip_rect", 5, 0xF, -1},
    {TW_DL_CLIP_RRECT, "clip_rrect", 9, 0xFF, -1},
    {TW_DL_FILL_RECT, "fill_rect", 6, 0xF, -1},
    {TW_DL_FILL_RRECT, "fill_rrect", 10, 0xFF, -1},
    {TW_DL_FILL_CIRCLE, "fill_circle", 5, 0x7, -1},
    {TW_DL_STROKE_LINE, "stroke_line", 8, 0x1F, 5},
    {TW_DL_STROKE_RRECT, "stroke_rrect", 11, 0x1FF, -1},
    {TW_DL_STROKE_ARC, "stroke_arc", 9, 0x3F, 6},
    {TW_DL_DRAW_PARAGRAPH, "draw_paragraph", 6, 0x3, -1},
    {TW_DL_DRAW_GLYPH, "draw_glyph", 8, 0x7, -1},
};

// Version 1 drew glyphs without the flags field; everything else is the same.
constexpr OpInfo kGlyphV1 = {TW_DL_DRAW_GLYPH, "draw_glyph", 7, 0x7, -1};

// Does a linear scan; draw_glyph in lists below version 2 gets the 7-word layout with no flags
// field.
const OpInfo* findOp(uint16_t opcode, uint32_t version) {
    if (opcode == TW_DL_DRAW_GLYPH && version < 2)
        return &kGlyphV1;
    for (const OpInfo& op : kOps)
        if (op.opcode == opcode)
            return &op;
    return nullptr;
}

// Assembles the word byte by byte, so the result is little-endian on any host and p needs no
// alignment.
uint32_t word(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Reads the 16-bit little-endian version from header bytes 4 and 5.
uint32_t listVersion(const uint8_t* data) {
    return uint32_t(data[4]) | uint32_t(data[5]) << 8;
}

// Copies the word's bits into a float through memcpy rather than a pointer cast, so there is no
// aliasing problem.
float number(const uint8_t* p) {
    uint32_t u = word(p);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

// Suffix for error messages, pointing at the start of the failing command.
std::string at(size_t offset) {
    return " at byte " + std::to_string(offset);
}

// The fields of one command, read by index.
struct Fields {
    // Points at the first field, just after the command's header word.
    const uint8_t* p;
    float f(int i) const { return number(p + 4 * i); }
    uint32_t u(int i) const { return word(p + 4 * i); }
    // Fields hold x, y, width and height, which are turned into edges: 10, 20, 30, 40 gives left
    // 10, top 20, right 40, bottom 60.
    RectF rect(int i) const { return {f(i), f(i + 1), f(i) + f(i + 2), f(i + 1) + f(i + 3)}; }
    Radii radii(int i) const { return {f(i), f(i + 1), f(i + 2), f(i + 3)}; }
};

} // namespace

// The checks run in order so that each field read below comes after the length and overrun checks
// for its command.
std::string validateDisplayList(const uint8_t* data, size_t size) {
    // A null pointer with size zero is not caught here; it goes on to the header check.
    if (!data && size)
        return "display list: null data";
    if (size < TW_DL_HEADER_BYTES || std::memcmp(data, TW_DL_MAGIC, 4) != 0)
        return "display list: missing the \"TWDL\" header";
    const uint32_t version = listVersion(data);
    if (version < TW_DL_VERSION_MIN || version > TW_DL_VERSION)
        return "display list: version " + std::to_string(version) + " is not supported (expected " +
               std::to_string(TW_DL_VERSION_MIN) + " to " + std::to_string(TW_DL_VERSION) + ")";
    // Commands are whole 32-bit words, so a size that is not a multiple of 4 cannot be a
    // well-formed list.
    if (size % 4 != 0)
        return "display list: size " + std::to_string(size) + " is not a multiple of 4";
    // Counts open save and save_layer commands; it need not be zero at the end, because playback
    // closes any saves still open.
    size_t depth = 0;
    for (size_t offset = TW_DL_HEADER_BYTES; offset < size;) {
        uint32_t header = word(data + offset);
        uint16_t opcode = uint16_t(header & 0xFFFF);
        // The count includes the header word; every table entry has at least 1, so a count of 0
        // fails the comparison below instead of stalling the loop.
        uint16_t words = uint16_t(header >> 16);
        const OpInfo* op = findOp(opcode, version);
        if (!op)
            return "display list: unknown opcode " + std::to_string(opcode) + at(offset);
        // The length must match exactly, since each opcode and version has one fixed layout.
        if (words != op->words)
            return std::string("display list: ") + op->name + " has " + std::to_string(words) +
                   " words, expected " + std::to_string(op->words) + at(offset);
        // Comes before any field is read, so the reads below stay inside the buffer.
        if (offset + size_t(words) * 4 > size)
            return std::string("display list: ") + op->name + " runs past the end" + at(offset);
        Fields fields{data + offset + 4};
        // Only the words - 1 real fields are checked; mask bits past them are ignored.
        for (int i = 0; i + 1 < words; ++i)
            if ((op->floatMask >> i) & 1 && !std::isfinite(fields.f(i)))
                return std::string("display list: ") + op->name + " field " + std::to_string(i) +
                       " is not a finite number" + at(offset);
        if (op->capField >= 0 && fields.u(op->capField) > TW_DL_CAP_ROUND)
            return std::string("display list: ") + op->name + " has an unknown cap" + at(offset);
        // The negated range also rejects NaN; a size of 0 passes.
        if (opcode == TW_DL_DRAW_GLYPH && !(fields.f(2) >= 0 && fields.f(2) <= TW_TEXT_MAX_FONT_SIZE))
            return "display list: draw_glyph size " + std::to_string(fields.f(2)) + " is out of range" +
                   at(offset);
        // Only the 8-word version 2 layout has field 6; in the 7-word layout that index would be
        // the next command's header.
        if (opcode == TW_DL_DRAW_GLYPH && words > 7 &&
            (fields.u(6) & ~uint32_t(TW_DL_GLYPH_KNOWN_FLAGS)) != 0)
            return "display list: draw_glyph has unknown flags " + std::to_string(fields.u(6)) + at(offset);
        // A zero factor passes; only negative factors are refused.
        if (opcode == TW_DL_SCALE && (fields.f(0) < 0 || fields.f(1) < 0))
            return "display list: scale by a negative factor" + at(offset);
        if (opcode == TW_DL_SAVE || opcode == TW_DL_SAVE_LAYER) {
            if (++depth > TW_DL_MAX_DEPTH)
                return "display list: saves nested deeper than " + std::to_string(TW_DL_MAX_DEPTH) +
                       at(offset);
        } else if (opcode == TW_DL_RESTORE) {
            // Refusing a restore at depth 0 means playback never restores past the state it
            // started with.
            if (depth == 0)
                return "display list: restore without a save" + at(offset);
            --depth;
        }
        offset += size_t(words) * 4;
    }
    return {};
}

// Trusts the header, opcodes and lengths that validateDisplayList already checked.
std::string playDisplayList(const uint8_t* data, size_t size, Canvas& canvas, EngineContext& context) {
    const bool glyphFlags = listVersion(data) >= 2;
    std::string missing;
    // Joins the skipped items with "; ", and drawing carries on after each one.
    auto skip = [&](const std::string& what) {
        if (!missing.empty())
            missing += "; ";
        missing += what;
    };
    for (size_t offset = TW_DL_HEADER_BYTES; offset < size;) {
        uint32_t header = word(data + offset);
        uint16_t words = uint16_t(header >> 16);
        Fields a{data + offset + 4};
        switch (header & 0xFFFF) {
        case TW_DL_SAVE:
            canvas.save();
            break;
        case TW_DL_RESTORE:
            canvas.restore();
            break;
        case TW_DL_SAVE_LAYER:
            // Field 0 is the only field, and the validator checked that it is finite.
            canvas.saveLayer(a.f(0));
            break;
        case TW_DL_TRANSLATE:
            canvas.translate(a.f(0), a.f(1));
            break;
        case TW_DL_SCALE:
            canvas.scale(a.f(0), a.f(1));
            break;
        case TW_DL_CLIP_RECT:
            canvas.clipRect(a.rect(0));
            break;
        case TW_DL_CLIP_RRECT:
            canvas.clipRoundedRect(a.rect(0), a.radii(4));
            break;
        case TW_DL_FILL_RECT:
            // The colour word is passed through as it is stored.
            canvas.fillRect(a.rect(0), a.u(4));
            break;
        case TW_DL_FILL_RRECT:
            canvas.fillRoundedRect(a.rect(0), a.radii(4), a.u(8));
            break;
        case TW_DL_FILL_CIRCLE:
            canvas.fillCircle({a.f(0), a.f(1)}, a.f(2), a.u(3));
            break;
        case TW_DL_STROKE_LINE:
            // Any cap value other than TW_DL_CAP_ROUND, after validation, means a non-round cap.
            canvas.strokeLine({a.f(0), a.f(1)}, {a.f(2), a.f(3)}, a.f(4), a.u(5) == TW_DL_CAP_ROUND, a.u(6));
            break;
        case TW_DL_STROKE_RRECT:
            canvas.strokeRoundedRect(a.rect(0), a.radii(4), a.f(8), a.u(9));
            break;
        case TW_DL_STROKE_ARC:
            canvas.strokeArc({a.f(0), a.f(1)}, a.f(2), a.f(3), a.f(4), a.f(5), a.u(6) == TW_DL_CAP_ROUND,
                             a.u(7));
            break;
        case TW_DL_DRAW_PARAGRAPH: {
            // The 64-bit id is split across two fields, low half first: field 3 = 5 and field 4 =
            // 1 gives id 4294967301.
            uint64_t id = uint64_t(a.u(3)) | uint64_t(a.u(4)) << 32;
            auto it = context.paragraphs.find(id);
            if (it == context.paragraphs.end())
                skip("no paragraph " + std::to_string(id) + at(offset));
            else
                drawParagraph(canvas, context.glyphs, *it->second, {a.f(0), a.f(1)}, a.u(2));
            break;
        }
        case TW_DL_DRAW_GLYPH: {
            // An id of 0 or one past the loaded fonts gives null, and the glyph is skipped.
            const Font* font = context.fonts.byId(a.u(4));
            if (!font)
                skip("no font " + std::to_string(a.u(4)) + at(offset));
            else
                drawGlyph(canvas, context.glyphs, *font, a.u(5), a.f(2), {a.f(0), a.f(1)}, a.u(3),
                          glyphFlags && (a.u(6) & TW_DL_GLYPH_MIRRORED) != 0);
            break;
        }
        default:
            break; // validation admits no other opcode
        }
        // Advances by the header's word count, which validation matched to the table.
        offset += size_t(words) * 4;
    }
    // Validation allows saves with no matching restore; this closes them when the list ends.
    canvas.restoreAll();
    // Empty means every command was drawn.
    return missing.empty() ? missing : "display list drawn without: " + missing;
}

} // namespace tw::render
