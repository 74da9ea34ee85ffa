#include "ui/catalog/HtmlText.h"

#include "ui/catalog/ProductTextLocaliser.h"
#include "ui/catalog/WebWhiteSpace.h"

#include <libxml/HTMLparser.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <limits>
#include <memory>

namespace quolm::ui {
namespace {

// The parser reports every oddity of broken markup; none of them is ours to
// print. The handler is per thread in libxml2, so it is set for the parse and
// put back after it.
class SilencedParserErrors final {
public:
    SilencedParserErrors()
        : m_handler(xmlStructuredError)
        , m_context(xmlStructuredErrorContext) {
        xmlSetStructuredErrorFunc(nullptr, &ignore);
    }
    ~SilencedParserErrors() { xmlSetStructuredErrorFunc(m_context, m_handler); }
    SilencedParserErrors(const SilencedParserErrors &) = delete;
    SilencedParserErrors &operator=(const SilencedParserErrors &) = delete;

private:
    static void ignore(void *, xmlErrorPtr) {}

    xmlStructuredErrorFunc m_handler;
    void *m_context;
};

struct DocumentDeleter {
    void operator()(xmlDoc *document) const { xmlFreeDoc(document); }
};

// What the parser is given. It starts inside <body>: text before the first
// element would otherwise be wrapped in an implied <p> and gain a line feed
// no browser gives it. The copy is cleaned the way a browser reads its
// input: NUL characters dropped (libxml2 ends the document at one), CR LF
// and lone CR as LF, and a lone surrogate as U+FFFD, so the bytes are valid
// UTF-8 throughout (after one invalid byte libxml2 reads the rest as
// Latin-1).
QByteArray parserInput(const QString &html) {
    QString cleaned;
    cleaned.reserve(html.size() + 6);
    cleaned.append(QLatin1String("<body>"));
    const qsizetype size = html.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = html[i];
        if (c.isHighSurrogate() && i + 1 < size && html[i + 1].isLowSurrogate()) {
            cleaned.append(c);
            cleaned.append(html[++i]);
        } else if (c.isSurrogate()) {
            cleaned.append(QChar::ReplacementCharacter);
        } else if (c == u'\r') {
            cleaned.append(u'\n');
            if (i + 1 < size && html[i + 1] == u'\n')
                ++i;
        } else if (c != u'\0') {
            cleaned.append(c);
        }
    }
    return cleaned.toUtf8();
}

// Recovering from any markup, never reaching the network, and quiet. HUGE
// lifts the depth limit of 256 elements, past which libxml2 would silently
// drop the rest of the document; the names then go on a heap stack, so any
// depth only costs memory. The input's own encoding declarations are ignored:
// it is UTF-8 by construction. No default doctype: nothing reads it.
constexpr int parserOptions = int(HTML_PARSE_RECOVER) | int(HTML_PARSE_NONET) | int(HTML_PARSE_NOERROR) |
                              int(HTML_PARSE_NOWARNING) | int(HTML_PARSE_NODEFDTD) |
                              int(HTML_PARSE_IGNORE_ENC) | int(XML_PARSE_HUGE);

bool named(const xmlNode *element, const char *name) {
    return std::strcmp(reinterpret_cast<const char *>(element->name), name) == 0;
}

bool isRemoved(const xmlNode *element) {
    return named(element, "script") || named(element, "style") || named(element, "noscript");
}

bool isHeading(const xmlNode *element) {
    const char *name = reinterpret_cast<const char *>(element->name);
    return name[0] == 'h' && name[1] >= '1' && name[1] <= '6' && name[2] == '\0';
}

// What the end of an element adds: a separator after each table cell, a line
// feed after each block that reads as a line of its own.
void appendClosing(QString &text, const xmlNode *element) {
    static const QString cellSeparator = QStringLiteral(" · ");
    if (named(element, "td") || named(element, "th")) {
        text.append(cellSeparator);
    } else if (named(element, "p") || named(element, "li") || named(element, "tr") || named(element, "ul") ||
               named(element, "ol") || named(element, "table") || isHeading(element)) {
        text.append(u'\n');
    }
}

// Runs of spaces and tabs as one space, no space next to a line feed, at most
// two line feeds in a row, then trimmed: in one pass, with the white space
// held back until the next visible character shows what it becomes.
QString tidiedWhiteSpace(QStringView text) {
    QString tidied;
    tidied.reserve(text.size());
    bool space = false;
    qsizetype lineFeeds = 0;
    const auto flush = [&] {
        if (lineFeeds > 0)
            tidied.append(lineFeeds == 1 ? QStringView(u"\n") : QStringView(u"\n\n"));
        else if (space)
            tidied.append(u' ');
        space = false;
        lineFeeds = 0;
    };
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t') {
            space = true;
        } else if (c == u'\n') {
            space = false;
            ++lineFeeds;
        } else {
            flush();
            tidied.append(c);
        }
    }
    flush();
    return WebWhiteSpace::trimmed(tidied).toString();
}

} // namespace

QString HtmlText::plainText(const QString &html, const QString &languageCode) {
    const QByteArray input = parserInput(html);
    if (input.size() > std::numeric_limits<int>::max())
        return {};
    std::unique_ptr<xmlDoc, DocumentDeleter> document;
    {
        const SilencedParserErrors quiet;
        document.reset(htmlReadMemory(input.constData(), int(input.size()), nullptr, "UTF-8", parserOptions));
    }
    if (!document)
        return {};

    // One walk in document order along the tree's own links: down to the
    // first child, else on to the next sibling, else up, closing each
    // element left on the way. No recursion, so no depth can exhaust the
    // stack.
    QString text;
    text.reserve(html.size());
    const xmlNode *root = reinterpret_cast<const xmlNode *>(document.get());
    const xmlNode *node = root->children;
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE) {
            if (!isRemoved(node)) {
                if (node->children != nullptr) {
                    node = node->children;
                    continue;
                }
                appendClosing(text, node);
            }
        } else if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) &&
                   node->content != nullptr) {
            const QString value = QString::fromUtf8(reinterpret_cast<const char *>(node->content));
            text.append(ProductTextLocaliser::localise(value, languageCode));
        }
        for (;;) {
            if (node->next != nullptr) {
                node = node->next;
                break;
            }
            node = node->parent;
            if (node == nullptr || node == root) {
                node = nullptr;
                break;
            }
            appendClosing(text, node);
        }
    }
    return tidiedWhiteSpace(text);
}

} // namespace quolm::ui
