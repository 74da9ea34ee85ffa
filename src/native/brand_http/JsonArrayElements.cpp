#include "native/brand_http/JsonArrayElements.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace quolm::brand {

namespace {

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype skipSpace(QByteArrayView text, qsizetype at) {
    while (at < text.size() && isJsonSpace(text[at]))
        ++at;
    return at;
}

QByteArrayView trimmed(QByteArrayView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isJsonSpace(text[begin]))
        ++begin;
    while (end > begin && isJsonSpace(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

std::optional<QList<QByteArrayView>> JsonArrayElements::split(QByteArrayView text) {
    // The parser decides well-formedness; the scan below only has to find the
    // commas between top-level elements, which it can do without judging
    // anything once the text is known to be valid. Qt's parser tolerates a
    // leading byte-order mark, which is not JSON white space: the '[' check
    // refuses it.
    const qsizetype open = skipSpace(text, 0);
    if (open >= text.size() || text[open] != '[')
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;

    QList<QByteArrayView> elements;
    if (document.array().isEmpty())
        return elements;
    elements.reserve(document.array().size());

    int depth = 0;
    bool inString = false;
    qsizetype elementStart = open + 1;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            ++depth;
            break;
        case ']':
        case '}':
            if (depth == 0) {
                elements.append(trimmed(text.sliced(elementStart, i - elementStart)));
                return elements;
            }
            --depth;
            break;
        case ',':
            if (depth == 0) {
                elements.append(trimmed(text.sliced(elementStart, i - elementStart)));
                elementStart = i + 1;
            }
            break;
        default:
            break;
        }
    }
    return std::nullopt;
}

} // namespace quolm::brand
