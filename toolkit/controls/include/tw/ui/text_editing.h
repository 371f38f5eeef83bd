#pragma once

// Text editing, apart from its looks: the edited value (text and selection), the controller the
// field and its owner share, input formatters, and the edits keys make. Offsets are byte offsets
// into the UTF-8 text, always on code point boundaries; lengths are counted in code points.

#include "tw/ui/change_notifier.h"

#include <functional>
#include <string>
#include <vector>

namespace tw::ui {

struct TextEditingValue {
    std::string text;
    size_t selectionBase = 0;   // where the selection started
    size_t selectionExtent = 0; // where the caret is
    size_t selectionStart() const { return std::min(selectionBase, selectionExtent); }
    size_t selectionEnd() const { return std::max(selectionBase, selectionExtent); }
    bool collapsed() const { return selectionBase == selectionExtent; }
    bool operator==(const TextEditingValue&) const = default;
};

// The text of a field, shared by the field and its owner; a change notifies.
class TextEditingController : public ChangeNotifier {
public:
    explicit TextEditingController(std::string text = {});
    const TextEditingValue& value() const { return value_; }
    const std::string& text() const { return value_.text; }
    // Replaces the text and puts the caret at its end.
    void setText(std::string text);
    void setValue(TextEditingValue value);

private:
    TextEditingValue value_;
};

// Turns the value an edit would give into the value the field takes; `oldValue` is the one before.
using TextInputFormatter =
    std::function<TextEditingValue(const TextEditingValue& oldValue, const TextEditingValue& newValue)>;

namespace formatters {
// Keeps only the digits 0 to 9 of every edit, typed or pasted.
TextEditingValue digitsOnly(const TextEditingValue& oldValue, const TextEditingValue& newValue);
// At most `max` characters: an edit that would pass it, starting from a full field, is refused; a
// longer edit (a paste) into a field with room is cut to the first `max` characters.
TextInputFormatter lengthLimiting(size_t max);
} // namespace formatters

size_t codepointCount(const std::string& text);

// Edits, each giving the new value of `v`.
namespace editing {
TextEditingValue insert(const TextEditingValue& v, const std::string& text); // replaces the selection
TextEditingValue backspace(const TextEditingValue& v);
TextEditingValue deleteForward(const TextEditingValue& v);
TextEditingValue moveLeft(const TextEditingValue& v, bool extend);
TextEditingValue moveRight(const TextEditingValue& v, bool extend);
TextEditingValue moveHome(const TextEditingValue& v, bool extend);
TextEditingValue moveEnd(const TextEditingValue& v, bool extend);
TextEditingValue selectAll(const TextEditingValue& v);
TextEditingValue collapseTo(const TextEditingValue& v, size_t offset);
} // namespace editing

} // namespace tw::ui
