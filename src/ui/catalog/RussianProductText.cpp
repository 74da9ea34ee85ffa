/*
 * Holds the Russian wording for whole phrases of the store's product copy and finds it by the
 * exact English text. The wording is written down as a constant array of UTF-8 literals; the first
 * lookup turns that array into a hash of strings, which all later lookups share.
 * ProductTextLocaliser asks find before it tries its patterns, so an entry here overrides what a
 * pattern would produce. The list of titled packages serves one of those patterns, which
 * translates the name at the start of a longer title and looks that name up in the same table.
 */
#include "ui/catalog/RussianProductText.h"

namespace quolm::ui {
namespace {

// One phrase and its translation. Both pointers refer to string literals, so an entry owns nothing
// and the whole table can be constexpr.
struct Entry {
    // The lookup key, which must equal the store's phrase character for character, including case,
    // punctuation and the long dash. ProductTextLocaliser trims a phrase before asking, so a key
    // with white space at either end would not be found from there. A key split over several
    // literals is joined without anything in between, so the space between two words has to stand
    // inside one of the pieces.
    const char *english;
    // The text handed out unchanged. A "%s" in it is not filled in here; it is plain text for the
    // lookup, on both sides of the pair.
    const char *russian;
};

// UTF-8 literals. The names of the packages come first: titles and the facts
// table repeat them.
constexpr Entry table[] = {
    // Packages.
    {"Squad Raid Carry", "Рейд с отрядом сопровождения"},
    {"Extraction Streak", "Серия эвакуаций"},
    {"Loot Connect Challenge", "Испытание «Линия лута»"},
    {"Companion Duo", "Дуэт компаньонов"},
    {"Pro Companion Squad", "Отряд профи-компаньонов"},
    // Product titles: the game keeps its name.
    {"Squad Raid Carry — Delta Frontier (PC)", "Рейд с отрядом сопровождения — Delta Frontier (ПК)"},
    {"Extraction Streak — Delta Frontier (PC)", "Серия эвакуаций — Delta Frontier (ПК)"},
    {"Loot Connect Challenge — Delta Frontier (PC)", "Испытание «Линия лута» — Delta Frontier (ПК)"},
    {"Companion Duo — Delta Frontier (PC)", "Дуэт компаньонов — Delta Frontier (ПК)"},
    {"Pro Companion Squad — Delta Frontier (PC)", "Отряд профи-компаньонов — Delta Frontier (ПК)"},
    {"Squad Raid Carry — Delta Frontier (Console)",
     "Рейд с отрядом сопровождения — Delta Frontier (консоль)"},
    // Labels of the facts table and the rules list.
    {"Package", "Пакет"},
    {"Raid requirement", "Условие по рейдам"},
    {"No-death completion value", "Ценность выноса без смертей"},
    {"Service Rules", "Правила услуги"},
    {"No loot guarantee", "Без гарантии добычи"},
    {"USD / order", "USD / заказ"},
    {"Consecutive squares:", "Клеток подряд:"},
    {"Minimum qualifying loot:", "Минимальная засчитываемая добыча:"},
    {"Players", "Игроки"},
    {"USD / player / hour", "USD / игрок / час"},
    // Counts, in the grammatical number each one needs.
    {"1 raid played", "1 сыгранный рейд"},
    {"2 successful extractions", "2 успешные эвакуации"},
    {"3 successful extractions", "3 успешные эвакуации"},
    {"5 successful extractions", "5 успешных эвакуаций"},
    {"6 successful extractions", "6 успешных эвакуаций"},
    {"10 successful extractions", "10 успешных эвакуаций"},
    {"At least %s raid played", "Сыграно рейдов: не менее %s"},
    {"At least %s successful extractions", "Не менее %s успешных эвакуаций"},
    // Short descriptions, rules and facts.
    {"A vetted squad of three joins your raid and plays until the goal is met. You keep everything you "
     "extract.",
     "Проверенный отряд из трёх игроков присоединяется к вашему рейду и играет до выполнения цели. Всё, что "
     "вы "
     "вынесете, остаётся у вас."},
    {"The squad joins through your in-game party; account sharing is never required.",
     "Отряд присоединяется через вашу игровую группу; передавать аккаунт никогда не нужно."},
    {"A raid that ends in a squad wipe does not count and is replayed at no cost.",
     "Рейд, закончившийся гибелью всего отряда, не засчитывается и переигрывается бесплатно."},
    {"Build a streak of clean extractions with a squad that covers every exit.",
     "Соберите серию чистых эвакуаций с отрядом, который прикрывает каждый выход."},
    {"An extraction counts only when you leave the map alive.",
     "Эвакуация засчитывается, только если вы покидаете карту живым."},
    {"The streak is played in one session unless you ask for a break.",
     "Серия проходит за одну сессию, если вы не попросите перерыв."},
    {"A party game on a live raid: fill the loot board square by square and connect a line.",
     "Игра для компании прямо в рейде: заполняйте поле лута клетка за клеткой и соберите линию."},
    {"Every square is a loot item that must leave the map with you.",
     "Каждая клетка — это предмет, который нужно вынести с карты вместе с собой."},
    {"The challenge ends when a line is connected or the raid is over.",
     "Испытание заканчивается, когда линия собрана или рейд завершён."},
    {"One gold-tier item", "Один предмет золотого уровня"},
    {"Two friendly companions play at your pace: learn the maps, practise fights or simply enjoy the raid.",
     "Два дружелюбных компаньона играют в вашем темпе: изучайте карты, оттачивайте бои или просто "
     "наслаждайтесь рейдом."},
    {"Booked per player and hour; the minimum booking is one hour.",
     "Оплата за игрока в час; минимальный заказ — один час."},
    {"Companions follow your plan; no completion goal applies.",
     "Компаньоны следуют вашему плану; цели по выполнению нет."},
    {"A full squad of top-ranked companions for players who want to learn from the best.",
     "Полный отряд компаньонов высшего ранга для тех, кто хочет учиться у лучших."},
    {"Booked per player and hour; the minimum booking is two hours.",
     "Оплата за игрока в час; минимальный заказ — два часа."},
    {"Sold out this week; new slots open every Monday.",
     "На этой неделе мест нет; новые слоты открываются каждый понедельник."},
    {"The raid carry for console players: the same vetted squad, on your platform.",
     "Сопровождение в рейде для игроков на консолях: тот же проверенный отряд на вашей платформе."},
    {"Console players join through the platform party; cross-play stays on.",
     "Игроки на консолях присоединяются через группу платформы; кроссплей остаётся включённым."},
    {"The squad plays on your region's servers to keep latency low.",
     "Отряд играет на серверах вашего региона, чтобы задержка оставалась низкой."},
    {"Progress is reported in the order chat after every raid.",
     "О ходе выполнения сообщается в чате заказа после каждого рейда."},
    {"Support confirms the squad before the first raid starts.",
     "Поддержка подтверждает отряд до начала первого рейда."},
    {"You may pause the service once; the squad resumes within 24 hours.",
     "Услугу можно приостановить один раз; отряд продолжит в течение 24 часов."},
};

} // namespace

// Matches the whole phrase only: "Package" gives "Пакет", while "package" or "Package:" gives
// nothing. An absent phrase is reported as nullopt, not as the English text, so that the caller
// can tell a miss from a hit and go on with its other attempts.
std::optional<QString> RussianProductText::find(const QString &english) {
    const auto found = entries().constFind(english);
    if (found == entries().constEnd())
        return std::nullopt;
    return *found;
}

// The hash is built on the first call and kept until the program ends, so the reference stays good
// between calls. The language guarantees that a local static is initialised once, even when
// several threads arrive together.
const QHash<QString, QString> &RussianProductText::entries() {
    static const QHash<QString, QString> built = [] {
        QHash<QString, QString> texts;
        // Room for every entry up front, so the hash need not grow while it is filled.
        texts.reserve(std::size(table));
        // Inserting an existing key replaces its value: if two entries share the same English
        // text, the later one in the table wins. The conversion has to be from UTF-8, as the
        // Russian letters and the long dash take more than one byte each.
        for (const Entry &entry : table)
            texts.insert(QString::fromUtf8(entry.english), QString::fromUtf8(entry.russian));
        return texts;
    }();
    return built;
}

// The packages whose name may be followed by " — " and any further text. The two companion
// packages are not among them, so their titles are translated only where the table has the full
// title, as it does for "Companion Duo — Delta Frontier (PC)".
const QStringList &RussianProductText::titledPackages() {
    // Each name must be spelled exactly like its key in the table; otherwise find misses it and
    // the title keeps the English name. Their order does not matter, since none of them is the
    // beginning of another.
    static const QStringList names{QStringLiteral("Squad Raid Carry"), QStringLiteral("Extraction Streak"),
                                   QStringLiteral("Loot Connect Challenge")};
    return names;
}

} // namespace quolm::ui
