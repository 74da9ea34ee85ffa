// The Russian product-text table against the store's English copy: the
// entries it must hold, and a Russian text for every text of the stand-in
// store's copy, so that no English sentence shows in the Russian price list.

#include "ui/catalog/HtmlText.h"
#include "ui/catalog/ProductTextLocaliser.h"
#include "ui/catalog/RussianProductText.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace quolm::ui;

namespace {

// The order matters: the first three must equal what RussianProductText::titledPackages() returns,
// and titles() builds on the whole list.
const QStringList packages{QStringLiteral("Squad Raid Carry"), QStringLiteral("Extraction Streak"),
                           QStringLiteral("Loot Connect Challenge"), QStringLiteral("Companion Duo"),
                           QStringLiteral("Pro Companion Squad")};

// Five PC titles, one for each package, and a single console title: the six that the size check
// expects.
QStringList titles() {
    QStringList all;
    for (const QString &package : packages)
        all.append(package + QStringLiteral(" — Delta Frontier (PC)"));
    all.append(QStringLiteral("Squad Raid Carry — Delta Frontier (Console)"));
    return all;
}

// Each label is a key of the table, so it must match to the letter, including the colon that ends
// two of them.
const QStringList labels{QStringLiteral("Package"),
                         QStringLiteral("Raid requirement"),
                         QStringLiteral("No-death completion value"),
                         QStringLiteral("Service Rules"),
                         QStringLiteral("No loot guarantee"),
                         QStringLiteral("USD / order"),
                         QStringLiteral("Consecutive squares:"),
                         QStringLiteral("Minimum qualifying loot:"),
                         QStringLiteral("Players"),
                         QStringLiteral("USD / player / hour")};

// One singular text and five plurals such as "2 successful extractions", six in all. Each number
// has an entry of its own in the table.
QStringList counts() {
    QStringList all{QStringLiteral("1 raid played")};
    for (int count : {2, 3, 5, 6, 10})
        all.append(QString::number(count) + QStringLiteral(" successful extractions"));
    return all;
}

// Here %s is part of the key itself and stays unfilled. The Russian text must carry it too, which
// holdsTheListedEntries() checks over the whole table.
const QStringList literalPatterns{QStringLiteral("At least %s raid played"),
                                  QStringLiteral("At least %s successful extractions")};

// The trimmed text nodes of one piece of copy, read off its English plain
// text: in the store's copy every text node is a whole line or cell.
QStringList textNodes(const QString &html) {
    // The English plain text is cut into lines and each line into cells at " · ". A separator that
    // ends a line has no space after it and survives the split, so it is removed by pattern:
    // "Players · 2 ·" gives "Players" and "2". Cells left empty are dropped.
    QStringList nodes;
    const QString plain = HtmlText::plainText(html, QStringLiteral("en"));
    for (const QString &line : plain.split(u'\n', Qt::SkipEmptyParts)) {
        for (const QString &cell : line.split(QStringLiteral(" · "))) {
            const QString node = cell.trimmed().remove(QRegularExpression(QStringLiteral(" ?·$")));
            if (!node.isEmpty())
                nodes.append(node);
        }
    }
    return nodes;
}

// The id serves only to name the product in a failure message. The texts are checked alike,
// whichever field they came from.
struct Copy {
    qint64 productId;
    QStringList htmls;
};

// The English copy of every product of the stand-in store.
QList<Copy> englishCopy() {
    // The path comes from a macro of the build. An unreadable file ends the whole run through
    // qFatal, as no test here could say anything without it.
    QFile file(QStringLiteral(QUOLM_STORE_FIXTURE));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the stand-in store's products cannot be read");
    QList<Copy> copies;
    const QJsonArray products = QJsonDocument::fromJson(file.readAll()).object().value("products").toArray();
    for (const QJsonValue &product : products) {
        const QJsonObject english = product["copy"]["en"].toObject();
        const qint64 id = product["id"].toInteger();
        // A field that is missing reads as an empty string, which later gives no text nodes.
        copies.append({id,
                       {english["name"].toString(), english["short_description"].toString(),
                        english["description"].toString()}});
    }
    return copies;
}

// Whole numbers and numbers with one decimal part, such as "10", "29.99" or "29,99". A sign, a
// unit or a second separator makes it text, which then needs a translation.
bool isNumber(const QString &text) {
    static const QRegularExpression number(QStringLiteral("^[0-9]+([.,][0-9]+)?$"));
    return number.match(text).hasMatch();
}

} // namespace

class TestRussianProductText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void holdsTheListedEntries();
    void longTextsAreTheStoreCopy();
    void everyTextOfTheStoreCopyReadsRussian();
};

void TestRussianProductText::holdsTheListedEntries() {
    const QHash<QString, QString> &entries = RussianProductText::entries();
    // The listed groups make 5 + 6 + 10 + 6 + 2 = 29 entries, and the 22 long texts counted in
    // longTextsAreTheStoreCopy() make up the 51. A new entry changes this total and one of the
    // other counts.
    QCOMPARE(entries.size(), 51);
    const QList<QStringList> groups{packages, titles(), labels, counts(), literalPatterns};
    const QList<qsizetype> sizes{5, 6, 10, 6, 2};
    for (qsizetype group = 0; group < groups.size(); ++group) {
        // Guards the lists above rather than the table: a text dropped from a list by mistake
        // would otherwise just go unchecked.
        QCOMPARE(groups[group].size(), sizes[group]);
        for (const QString &english : groups[group]) {
            QVERIFY2(entries.contains(english), qPrintable(english));
            // An entry that repeats its English key counts as untranslated.
            QVERIFY2(!entries[english].isEmpty() && entries[english] != english, qPrintable(english));
        }
    }
    // "Rodo" is the game's currency, never translated.
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        QCOMPARE(entry.value().contains(QLatin1String("Rodo")), entry.key().contains(QLatin1String("Rodo")));
        // Both directions are checked, so a translation may neither lose the placeholder nor bring
        // one in.
        QCOMPARE(entry.value().contains(QLatin1String("%s")), entry.key().contains(QLatin1String("%s")));
    }
    QCOMPARE(RussianProductText::titledPackages(), packages.first(3));
}

void TestRussianProductText::longTextsAreTheStoreCopy() {
    // Every text node of every product goes into one set, so a long text may come from any product
    // and any field.
    QSet<QString> copyNodes;
    for (const Copy &copy : englishCopy()) {
        for (const QString &html : copy.htmls) {
            const QStringList nodes = textNodes(html);
            copyNodes.unite(QSet<QString>(nodes.begin(), nodes.end()));
        }
    }

    // What the groups list is set aside here. Only the remaining keys, the long texts, must be
    // found in the store's copy.
    QSet<QString> listed;
    for (const QStringList &group : {packages, titles(), labels, counts(), literalPatterns})
        listed.unite(QSet<QString>(group.begin(), group.end()));
    int longTexts = 0;
    for (auto entry = RussianProductText::entries().begin(); entry != RussianProductText::entries().end();
         ++entry) {
        if (listed.contains(entry.key()))
            continue;
        ++longTexts;
        // The match is exact: a key that differs from the store's wording by one character would
        // never be looked up for that text.
        QVERIFY2(copyNodes.contains(entry.key()), qPrintable(entry.key()));
    }
    QCOMPARE(longTexts, 22);
}

void TestRussianProductText::everyTextOfTheStoreCopyReadsRussian() {
    const QList<Copy> copies = englishCopy();
    // Without a minimum, an empty or misread fixture would let the loops below pass with nothing
    // checked.
    QVERIFY(copies.size() >= 6);
    for (const Copy &copy : copies) {
        for (const QString &html : copy.htmls) {
            for (const QString &node : textNodes(html)) {
                // A bare number reads the same in both languages and would fail the comparison
                // below.
                if (isNumber(node))
                    continue;
                // Goes through the localiser and not the table, so this covers what a customer is
                // shown, however the localiser arrives at it.
                const QString russian = ProductTextLocaliser::localise(node, QStringLiteral("ru"));
                QVERIFY2(russian != node, qPrintable(QStringLiteral("%1: %2").arg(copy.productId).arg(node)));
                // Three lower-case Latin letters in a row count as leftover English: "Raid" is
                // caught by "aid", while "PC" and "USD" pass. A text that holds one of the two
                // kept names is exempt as a whole.
                QVERIFY2(!russian.contains(QRegularExpression(QStringLiteral("[a-z]{3,}"))) ||
                             russian.contains(QLatin1String("Delta Frontier")) ||
                             russian.contains(QLatin1String("Rodo")),
                         qPrintable(QStringLiteral("%1: %2 → %3").arg(copy.productId).arg(node, russian)));
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestRussianProductText)
#include "tst_russianproducttext.moc"
