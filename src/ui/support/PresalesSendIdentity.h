#pragma once

#include <QString>

namespace quolm::ui {

// The send the pre-sales chat is trying to get through: its text and the two
// request ids the server recognises a repeat by. It lives until the send
// succeeds or the text or the attachments change, so a retry of the same
// text can neither open a second conversation nor store a second message.
struct PresalesSendIdentity {
    QString text;
    QString creationRequestId;
    QString sendRequestId;

    bool operator==(const PresalesSendIdentity &) const = default;
};

} // namespace quolm::ui
