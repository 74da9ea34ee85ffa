#pragma once

#include <QLabel>
#include <QString>
#include <QTest>
#include <QWidget>

namespace quolm::test {

// Texts a server or another person may send that mean something as markup:
// a label that reads them as rich text draws "x" in bold, loads a local file
// as an image, or swallows the "&".
class OutsideText {
public:
    static void addRows() {
        QTest::addColumn<QString>("outside");
        QTest::newRow("bold tag") << QStringLiteral("<b>x</b>");
        QTest::newRow("image tag") << QStringLiteral("<img src=\"file:///etc/passwd\">");
        QTest::newRow("ampersand") << QStringLiteral("a & b");
    }

    // Empty when the label shows exactly `text` and reads no markup in it;
    // otherwise what is wrong.
    static QString problem(const QLabel *label, const QString &text) {
        if (!label)
            return QStringLiteral("no such label");
        if (label->text() != text)
            return QStringLiteral("%1 shows \"%2\"").arg(label->objectName(), label->text());
        return formatProblem(label);
    }

    // Empty when the label is plain text; otherwise which label reads markup.
    static QString formatProblem(const QLabel *label) {
        if (label->textFormat() == Qt::PlainText)
            return {};
        const bool markup = label->textFormat() == Qt::RichText || label->textFormat() == Qt::MarkdownText ||
                            Qt::mightBeRichText(label->text());
        return QStringLiteral("%1 (%2) is not plain text%3")
            .arg(label->objectName(), QString::fromLatin1(label->metaObject()->className()),
                 markup ? QStringLiteral(" and reads its text as markup") : QString());
    }

    // Every label under `root` that would read markup, one line each.
    static QString labelsReadingMarkup(const QWidget &root) {
        QStringList problems;
        for (const QLabel *label : root.findChildren<QLabel *>()) {
            const QString found = formatProblem(label);
            if (!found.isEmpty())
                problems << found;
        }
        return problems.join(QLatin1Char('\n'));
    }
};

} // namespace quolm::test
