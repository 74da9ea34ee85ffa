#include "support/FakeGlobalShortcuts.h"

#include "common/Failure.h"

namespace quolm::test {

int FakeGlobalShortcuts::registerShortcut(const platform::ShortcutKeys &keys) {
    if (refusal)
        throw Failure(*refusal);
    const int id = m_nextId++;
    registered.insert(id, keys.toText());
    return id;
}

void FakeGlobalShortcuts::unregisterShortcut(int id) {
    registered.remove(id);
}

} // namespace quolm::test
