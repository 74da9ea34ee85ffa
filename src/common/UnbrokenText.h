#pragma once

#include <QString>

namespace quolm {

// A text that must stay one piece wherever it goes next (a URL handed to
// another program, a name:value token): it holds no white space (Unicode's,
// not only ASCII's) and no control character (C0, DEL and C1 alike), any of
// which could end it early or split it for whatever reads it.
class UnbrokenText {
public:
    static bool holds(const QString &text);
};

} // namespace quolm
