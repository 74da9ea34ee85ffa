#pragma once

#include <QString>
#include <QtGlobal>

namespace quolm::ui {

// One conversation's unsent text. The revision grows with every change, so a
// send that read revision n clears the draft only while nothing was typed
// since. The empty record (text "", revision 0) is what a conversation
// without a draft reads as.
struct DraftRecord {
    QString text;
    qint64 revision = 0;

    friend bool operator==(const DraftRecord &, const DraftRecord &) = default;
};

} // namespace quolm::ui
