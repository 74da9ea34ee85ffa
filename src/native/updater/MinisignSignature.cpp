/*
 * Translates a four-line minisign signature between text and fields, without judging whether the
 * signature is genuine. Text may arrive bare or wrapped in Base64; both end in the same strict
 * parser. Signatures assembled from parts pass the size and line checks that keep the written text
 * at four lines.
 */
#include "native/updater/MinisignSignature.h"

#include "common/Failure.h"
#include "native/updater/MinisignText.h"

namespace quolm::updater {

namespace {

const QByteArray untrustedPrefix = QByteArrayLiteral("untrusted comment: ");
const QByteArray trustedPrefix = QByteArrayLiteral("trusted comment: ");
// The two tags differ only in the case of the second letter, so they must be compared
// case-sensitively.
const QByteArray plainTag = QByteArrayLiteral("Ed");
const QByteArray prehashedTag = QByteArrayLiteral("ED");
constexpr int tagSize = 2;

[[noreturn]] void refuse() {
    throw Failure(QStringLiteral("UPDATE_SIGNATURE_INVALID"));
}

// A line break inside a comment would add a line to fileText(), and parsing would then refuse the
// result.
bool isSingleLine(const QByteArray &text) {
    return !text.contains('\n') && !text.contains('\r');
}

} // namespace

MinisignSignature MinisignSignature::parse(const QByteArray &text) {
    // The bare text is not trimmed first. With a leading blank it falls through to the Base64
    // branch, where the space and colon of the prefix get it refused.
    if (text.startsWith(untrustedPrefix))
        return parseFileText(text);
    const auto fileText = MinisignText::fromBase64(text.trimmed());
    if (!fileText || !fileText->startsWith(untrustedPrefix))
        refuse();
    return parseFileText(*fileText);
}

MinisignSignature MinisignSignature::parseFileText(const QByteArray &text) {
    const auto lines = MinisignText::lines(text);
    // The prefixes end in a space, so a comment may be empty but that space must be there.
    if (!lines || lines->size() != 4 || !lines->at(0).startsWith(untrustedPrefix) ||
        !lines->at(2).startsWith(trustedPrefix))
        refuse();

    const auto packed = MinisignText::fromBase64(lines->at(1));
    // 2 + 8 + 64 = 74 bytes, checked before slicing.
    if (!packed || packed->size() != tagSize + keyIdSize + signatureSize)
        refuse();
    const QByteArray tag = packed->left(tagSize);
    if (tag != plainTag && tag != prehashedTag)
        refuse();
    const auto global = MinisignText::fromBase64(lines->at(3));
    if (!global || global->size() != signatureSize)
        refuse();

    // Fields are filled only after every check has passed, so no partly read signature is
    // returned.
    MinisignSignature result;
    result.m_algorithm = tag == prehashedTag ? Algorithm::Prehashed : Algorithm::Plain;
    result.m_keyId = packed->mid(tagSize, keyIdSize);
    result.m_signature = packed->mid(tagSize + keyIdSize);
    result.m_untrustedComment = lines->at(0).mid(untrustedPrefix.size());
    // The comment is kept byte for byte, trailing blanks included: the global signature covers
    // these bytes, and trimming them would make it fail to verify.
    result.m_trustedComment = lines->at(2).mid(trustedPrefix.size());
    result.m_globalSignature = *global;
    return result;
}

MinisignSignature MinisignSignature::fromParts(Algorithm algorithm, const QByteArray &keyId,
                                               const QByteArray &signature,
                                               const QByteArray &untrustedComment,
                                               const QByteArray &trustedComment,
                                               const QByteArray &globalSignature) {
    if (keyId.size() != keyIdSize || signature.size() != signatureSize ||
        globalSignature.size() != signatureSize || !isSingleLine(untrustedComment) ||
        !isSingleLine(trustedComment))
        refuse();
    MinisignSignature result;
    result.m_algorithm = algorithm;
    result.m_keyId = keyId;
    result.m_signature = signature;
    result.m_untrustedComment = untrustedComment;
    result.m_trustedComment = trustedComment;
    result.m_globalSignature = globalSignature;
    return result;
}

QByteArray MinisignSignature::fileText() const {
    // The tag has to follow the stored algorithm, since it tells a reader whether the signature
    // covers the file or its hash.
    const QByteArray &tag = m_algorithm == Algorithm::Prehashed ? prehashedTag : plainTag;
    return untrustedPrefix + m_untrustedComment + '\n' + (tag + m_keyId + m_signature).toBase64() + '\n' +
           trustedPrefix + m_trustedComment + '\n' + m_globalSignature.toBase64() + '\n';
}

} // namespace quolm::updater
