/*
 * Implements the edits on text values over UTF-8 byte offsets. The boundary helpers step over
 * continuation bytes, so every caret move, deletion and cut lands on the start of a code point.
 * The edits are pure functions that return a new value. A deletion selects one code point and
 * inserts the empty string. The controller clamps the selection into the text and notifies only on
 * a real change, and the two formatters rebuild or trim a proposed value.
 */
#include "tw/ui/text_editing.h"

#include <algorithm>

namespace tw::ui {

namespace {

bool isContinuation(char c) {
    // UTF-8 continuation bytes have the form 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
size_t previousBoundary(const std::string& s, size_t at) {
    if (at == 0)
        return 0;
    --at;
    // Steps back over continuation bytes. In "aé" (bytes 'a', 0xC3, 0xA9), stepping back from 3
    // goes to 2, which is a continuation byte, so it goes on to 1.
    while (at > 0 && isContinuation(s[at]))
        --at;
    return at;
}
size_t nextBoundary(const std::string& s, size_t at) {
    // At or past the end, the result stays at the text's size.
    if (at >= s.size())
        return s.size();
    ++at;
    while (at < s.size() && isContinuation(s[at]))
        ++at;
    return at;
}
// The byte offset after `count` code points.
size_t offsetOfCodepoint(const std::string& s, size_t count) {
    size_t at = 0;
    // Stops at the end of the text when fewer than `count` code points exist.
    for (size_t i = 0; i < count && at < s.size(); ++i)
        at = nextBoundary(s, at);
    return at;
}

} // namespace

size_t codepointCount(const std::string& text) {
    // Each byte that is not a continuation byte starts one code point.
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(c); }));
}

TextEditingController::TextEditingController(std::string text) {
    value_.text = std::move(text);
    // The caret starts at the end of the initial text.
    value_.selectionBase = value_.selectionExtent = value_.text.size();
}

void TextEditingController::setText(std::string text) {
    TextEditingValue v;
    v.text = std::move(text);
    v.selectionBase = v.selectionExtent = v.text.size();
    setValue(std::move(v));
}

void TextEditingController::setValue(TextEditingValue value) {
    // Only clamped to the text size; an offset inside a code point is not snapped to a boundary.
    value.selectionBase = std::min(value.selectionBase, value.text.size());
    value.selectionExtent = std::min(value.selectionExtent, value.text.size());
    // An unchanged value does not notify, so a listener that writes the same value back does not
    // loop.
    if (value == value_)
        return;
    value_ = std::move(value);
    notifyListeners();
}

namespace formatters {

TextEditingValue digitsOnly(const TextEditingValue&, const TextEditingValue& v) {
    TextEditingValue out;
    // Runs through i == size so that a caret at the end is mapped as well. Example: "1a2" with the
    // caret at 3 becomes "12" with the caret at 2.
    for (size_t i = 0; i <= v.text.size(); ++i) {
        if (i == v.selectionBase)
            out.selectionBase = out.text.size();
        if (i == v.selectionExtent)
            out.selectionExtent = out.text.size();
        if (i < v.text.size() && v.text[i] >= '0' && v.text[i] <= '9')
            out.text.push_back(v.text[i]);
    }
    return out;
}

TextInputFormatter lengthLimiting(size_t max) {
    return [max](const TextEditingValue& oldValue, const TextEditingValue& newValue) {
        if (codepointCount(newValue.text) <= max)
            return newValue;
        // A full field with no selection refuses the edit. With a selection, the edit goes ahead
        // and is cut below.
        if (codepointCount(oldValue.text) >= max && oldValue.collapsed())
            return oldValue;
        TextEditingValue cut = newValue;
        // Example: with max 3, an edit giving "abcdef" keeps "abc", and both carets are clamped to
        // 3.
        cut.text = newValue.text.substr(0, offsetOfCodepoint(newValue.text, max));
        cut.selectionBase = std::min(cut.selectionBase, cut.text.size());
        cut.selectionExtent = std::min(cut.selectionExtent, cut.text.size());
        return cut;
    };
}

} // namespace formatters

namespace editing {

TextEditingValue insert(const TextEditingValue& v, const std::string& text) {
    TextEditingValue out;
    // The selection is replaced, and the caret lands right after the inserted text.
    out.text = v.text.substr(0, v.selectionStart()) + text + v.text.substr(v.selectionEnd());
    out.selectionBase = out.selectionExtent = v.selectionStart() + text.size();
    return out;
}

TextEditingValue backspace(const TextEditingValue& v) {
    if (!v.collapsed())
        return insert(v, "");
    TextEditingValue selected = v;
    // Selects the code point before the caret, which the empty insert then deletes; at offset 0
    // nothing is removed.
    selected.selectionBase = previousBoundary(v.text, v.selectionExtent);
    return insert(selected, "");
}

TextEditingValue deleteForward(const TextEditingValue& v) {
    if (!v.collapsed())
        return insert(v, "");
    TextEditingValue selected = v;
    // Selects the code point after the caret; at the end of the text nothing is removed.
    selected.selectionExtent = nextBoundary(v.text, v.selectionExtent);
    return insert(selected, "");
}

namespace {
TextEditingValue moveTo(const TextEditingValue& v, size_t caret, bool extend) {
    TextEditingValue out = v;
    out.selectionExtent = caret;
    if (!extend)
        out.selectionBase = caret;
    return out;
}
} // namespace

TextEditingValue moveLeft(const TextEditingValue& v, bool extend) {
    // Without Shift, a selection collapses to its start instead of moving one further.
    if (!extend && !v.collapsed())
        return moveTo(v, v.selectionStart(), false);
    return moveTo(v, previousBoundary(v.text, v.selectionExtent), extend);
}

TextEditingValue moveRight(const TextEditingValue& v, bool extend) {
    if (!extend && !v.collapsed())
        return moveTo(v, v.selectionEnd(), false);
    return moveTo(v, nextBoundary(v.text, v.selectionExtent), extend);
}

TextEditingValue moveHome(const TextEditingValue& v, bool extend) {
    return moveTo(v, 0, extend);
}

TextEditingValue moveEnd(const TextEditingValue& v, bool extend) {
    return moveTo(v, v.text.size(), extend);
}

TextEditingValue selectAll(const TextEditingValue& v) {
    TextEditingValue out = v;
    out.selectionBase = 0;
    out.selectionExtent = v.text.size();
    return out;
}

TextEditingValue collapseTo(const TextEditingValue& v, size_t offset) {
    // An offset past the end is clamped to the end of the text.
    return moveTo(v, std::min(offset, v.text.size()), false);
}

} // namespace editing

} // namespace tw::ui
