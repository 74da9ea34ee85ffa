#pragma once

#include <QString>

namespace quolm::devserver {

// Made-up message texts for filling a conversation: one word, a line, a few
// sentences or several paragraphs, in Latin, CJK, Cyrillic and Arabic
// script and with emoji, mixed the way a long chat mixes them. The same
// index always gives the same text, so a seeded conversation can be
// compared between runs.
class MessageSeeder final {
public:
    // The largest conversation one seed writes.
    static constexpr int maxCount = 20000;

    static QString text(int index);
};

} // namespace quolm::devserver
