/*
 * Turns a message index into a chat text by using the index as the seed of a chain of draws. The
 * first draw picks the shape of the text, and later ones pick the script and the sentences.
 * Nothing is kept between calls, so texts can be asked for in any order. The picks depend on the
 * list sizes and on the sequence of draws, so a changed list or an added draw changes the texts of
 * existing indexes.
 */
#include "MessageSeeder.h"

#include <QStringList>

#include <array>

namespace quolm::devserver {

namespace {

// Sentences of one script each; a message takes its sentences from one list.
const std::array<QStringList, 5> &sentences() {
    static const std::array<QStringList, 5> lists{{
        {QStringLiteral("Ready when you are."), QStringLiteral("We are queueing for the next raid now."),
         QStringLiteral("Please stay near the extraction point until we call it."),
         QStringLiteral("Your loadout looks good, bring the spare medkits."),
         QStringLiteral("The second run took longer because the server restarted mid-match."),
         QStringLiteral("Thanks, that was a great session!")},
        {QStringLiteral("准备好了就告诉我们。"), QStringLiteral("我们正在排下一局。"),
         QStringLiteral("请在撤离点附近等待。"), QStringLiteral("谢谢，今天打得很开心！"),
         QStringLiteral("次のラウンドを始めます。"), QStringLiteral("よろしくお願いします。")},
        {QStringLiteral("Готовы начать, когда вам удобно."), QStringLiteral("Ждём вас у точки эвакуации."),
         QStringLiteral("Второй заход занял больше времени из-за перезапуска сервера."),
         QStringLiteral("Спасибо, отличная игра!")},
        {QStringLiteral("نحن جاهزون عندما تكون جاهزًا."), QStringLiteral("يرجى البقاء قرب نقطة الإخلاء."),
         QStringLiteral("شكرًا، كانت جلسة رائعة!")},
        {QStringLiteral("🎮 GG!"), QStringLiteral("On our way 🚀"), QStringLiteral("Loot secured 💰🔥"),
         QStringLiteral("👍👍"), QStringLiteral("Almost there ⏳ hang on 🙏")},
    }};
    return lists;
}

const QStringList &words() {
    static const QStringList list{QStringLiteral("ok"),    QStringLiteral("👍"),    QStringLiteral("好的"),
                                  QStringLiteral("Понял"), QStringLiteral("شكرًا"), QStringLiteral("ready"),
                                  QStringLiteral("了解"),  QStringLiteral("GG")};
    return list;
}

// A small deterministic mix of the index, so neighbouring messages differ
// in length and script without a random source.
quint32 mixed(quint32 value) {
    // Each step can be undone in 32 bits (the multipliers are odd), so two different values never
    // mix to the same result.
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    value ^= value >> 16;
    return value;
}

} // namespace

QString MessageSeeder::text(int index) {
    // mixed(0) is 0, so the offset keeps index 0 from starting there. The unsigned sum wraps.
    quint32 draw = mixed(quint32(index) + 0x9e3779b9U);
    // Gives a value from 0 to range - 1 and moves the chain on; range must not be 0. The + 1 keeps
    // a draw of 0 from repeating forever.
    const auto next = [&draw](quint32 range) {
        const quint32 value = draw % range;
        draw = mixed(draw + 1);
        return value;
    };
    // Mostly lines and short exchanges, now and then a single word or a
    // long report of several paragraphs.
    const quint32 shape = next(20);
    if (shape < 3)
        return words().at(qsizetype(next(quint32(words().size()))));
    // Drawn once, so the whole message stays within one list.
    const QStringList &script = sentences()[next(quint32(sentences().size()))];
    const auto sentence = [&] { return script.at(qsizetype(next(quint32(script.size())))); };
    if (shape < 12)
        return sentence();
    const auto paragraph = [&] {
        QStringList parts;
        // Two to five sentences; the same one may be drawn twice.
        for (quint32 n = 2 + next(4); n > 0; --n)
            parts.append(sentence());
        return parts.join(QLatin1Char(' '));
    };
    if (shape < 18)
        return paragraph();
    QStringList paragraphs;
    // Three to five paragraphs, so 6 to 25 sentences in all.
    for (quint32 n = 3 + next(3); n > 0; --n)
        paragraphs.append(paragraph());
    return paragraphs.join(QStringLiteral("\n\n"));
}

} // namespace quolm::devserver
