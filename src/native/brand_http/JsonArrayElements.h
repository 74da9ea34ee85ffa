#pragma once

#include <QByteArrayView>
#include <QList>

#include <optional>

namespace quolm::brand {

// Splits the text of a JSON array into the exact text of each element, so
// the elements can be passed on byte for byte: re-serialising them would
// reorder object members and round large integers through doubles.
class JsonArrayElements {
public:
    // The elements of text in order (views into text, white space around each
    // element trimmed), or nullopt when text is not one well-formed JSON
    // array with nothing but JSON white space around it.
    static std::optional<QList<QByteArrayView>> split(QByteArrayView text);
};

} // namespace quolm::brand
