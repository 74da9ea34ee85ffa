#pragma once

#include <QString>

namespace quolm::ui {

// The progress panel's own texts. Every "zh…" interface language
// reads Simplified Chinese, "ru" Russian, every other one English.
class SupportProgressText final {
public:
    enum class Entry {
        Heading,
        Unavailable,
        Refund,
        FinancialRequest,
        InReview,
        InformationRequested,
        ExecutionBeingVerified,
        ExecutionConfirmed,
        ResolvedClosed,
        Withdrawn,
        Declined,
        ContactSupport,
        Count
    };

    static QString text(const QString &languageCode, Entry entry);
    // What the customer reads for a case's or a financial request's status;
    // a status this client does not know asks them to contact support.
    static Entry statusEntry(const QString &status);
    static QString statusText(const QString &languageCode, const QString &status);
};

} // namespace quolm::ui
