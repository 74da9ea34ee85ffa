/*
 * Writes and reads the name:value tokens of a trusted comment. Composing and parsing share the
 * same two key constants, so what one writes the other finds again. The release check parses first
 * and then compares both values for exact equality, so a comment lacking either name fails with
 * the same code as one naming another release.
 */
#include "native/updater/ReleaseComment.h"

#include "common/Failure.h"
#include "common/UnbrokenText.h"

#include <QRegularExpression>

namespace quolm::updater {

namespace {

const QString versionKey = QStringLiteral("version:");
const QString fileKey = QStringLiteral("file:");

[[noreturn]] void mismatch() {
    throw Failure(QStringLiteral("UPDATE_RELEASE_MISMATCH"));
}

// White space inside a value would split it into two tokens in parse(), which would then read it
// cut short.
bool usableValue(const QString &value) {
    return !value.isEmpty() && UnbrokenText::holds(value);
}

} // namespace

QString ReleaseComment::compose(const QString &version, const QString &fileName, qint64 timestamp) {
    if (!usableValue(version) || !usableValue(fileName))
        throw Failure(QStringLiteral("UPDATE_RELEASE_INVALID"));
    // The four texts go in with one call, so a "%1" inside a version or file name is not taken for
    // a place marker.
    return QStringLiteral("timestamp:%1 %2%3 %4%5")
        .arg(timestamp)
        .arg(versionKey, version, fileKey, fileName);
}

ReleaseComment ReleaseComment::parse(const QString &trustedComment) {
    static const QRegularExpression separators(QStringLiteral("[ \\t]+"));
    ReleaseComment comment;
    bool haveVersion = false;
    bool haveFile = false;
    for (const QString &token : trustedComment.split(separators, Qt::SkipEmptyParts)) {
        // A name given twice could be read either way: neither counts.
        if (token.startsWith(versionKey)) {
            // The flag, not the text, marks the name as seen: "version: version:1.0.0" is refused
            // although its first value is empty.
            if (haveVersion)
                mismatch();
            haveVersion = true;
            comment.m_version = token.mid(versionKey.size());
        } else if (token.startsWith(fileKey)) {
            if (haveFile)
                mismatch();
            haveFile = true;
            comment.m_fileName = token.mid(fileKey.size());
        }
    }
    if (comment.m_version.isEmpty() || comment.m_fileName.isEmpty())
        mismatch();
    return comment;
}

void ReleaseComment::requireRelease(const QString &trustedComment, const QString &version,
                                    const QString &fileName) {
    const ReleaseComment comment = parse(trustedComment);
    if (comment.version() != version || comment.fileName() != fileName)
        mismatch();
}

} // namespace quolm::updater
