#pragma once

#include "tw/ui/text.h"
#include "tw/ui/text_editing.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tw::ui {

struct InputDecoration {
    std::string hintText; // shown while the field is empty
    TextStyle hintStyle;  // over the field's own style
    double borderRadius = 4;
    EdgeInsets contentPadding = EdgeInsets::symmetric(12, 16);
};

// Which keyboard suits the field; a desktop has no on-screen keyboard, so it is only recorded.
enum class TextInputType { text, number };

// A one-line text field with an outlined rounded border: typed characters, backspace, delete,
// arrows (with Shift to select), Home, End, Ctrl+A, paste (Ctrl+V) from the clipboard through the
// engine, and Enter to submit. Every edit passes the input formatters, then the length limit.
// The caret does not blink, so a focused idle field costs no frames.
class TextField : public StatefulWidget {
public:
    struct Props {
        TextEditingController* controller = nullptr; // kept alive by the owner; null: one of its own
        bool autofocus = false;                      // takes the focus when first shown
        bool enabled = true;
        TextInputType keyboardType = TextInputType::text;
        std::vector<TextInputFormatter> inputFormatters;
        std::optional<size_t> maxLength; // characters; no counter is shown
        TextAlign textAlign = TextAlign::left;
        TextStyle style;
        InputDecoration decoration;
        std::function<void(const std::string&)> onChanged;   // after every change of the text
        std::function<void(const std::string&)> onSubmitted; // Enter
    };
    explicit TextField(Props props) : props_(std::move(props)) {}
    const Props& props() const { return props_; }
    std::unique_ptr<StateBase> createState() const override;

private:
    Props props_;
};

} // namespace tw::ui
