#pragma once

#include <QObject>

namespace quolm::ui {

// What the client is in the middle of, for the work that must not cut it off
// (installing an update): a service running or a message or report being
// sent, and a voice call that is neither idle nor failed. The parts that own
// these facts set them; the settings view reads them.
class BusyState final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool serviceBusy() const { return m_serviceBusy; }
    bool voiceBusy() const { return m_voiceBusy; }

    void setServiceBusy(bool busy) { update(m_serviceBusy, busy); }
    void setVoiceBusy(bool busy) { update(m_voiceBusy, busy); }

Q_SIGNALS:
    void changed();

private:
    void update(bool &field, bool value) {
        if (field == value)
            return;
        field = value;
        Q_EMIT changed();
    }

    bool m_serviceBusy = false;
    bool m_voiceBusy = false;
};

} // namespace quolm::ui
