#pragma once

#include "platform/GlobalShortcuts.h"

#include <QMap>

#include <optional>

namespace quolm::test {

// A global-shortcut service without a keyboard: the test sees what was
// registered and plays the person pressing the keys.
class FakeGlobalShortcuts final : public platform::GlobalShortcuts {
    Q_OBJECT
public:
    using GlobalShortcuts::registerShortcut;
    int registerShortcut(const platform::ShortcutKeys &keys) override;
    void unregisterShortcut(int id) override;

    // The id of a registered combination, written as toText() writes it;
    // -1 when it is not registered.
    int idOf(const QString &text) const { return registered.key(text, -1); }

    // When set, every registration is refused with this text.
    std::optional<QString> refusal;
    QMap<int, QString> registered;

private:
    int m_nextId = 1;
};

} // namespace quolm::test
