#pragma once

class QLabel;
class QObject;

namespace quolm::ui {

// A text line that assistive technology lists among the headings of a
// window, so a reader can jump from section to section by them. Qt shows
// every label as plain static text otherwise.
class Heading {
public:
    // For a label made by TextLabel::make, marked before it is first shown:
    // assistive technology keeps the interface it got the first time it asked.
    static void mark(QLabel *label);
    static bool isMarked(const QObject *label);
};

} // namespace quolm::ui
