/*
 * Stores one secret per service and account pair as a generic Windows credential, and reads or
 * deletes it again. Each operation first builds the entry's names and ends with OpenFailed, before
 * any system call, if they are not usable. Otherwise it makes one Credential Manager call and
 * turns a Win32 error into an Outcome. Nothing is kept between calls, and no operation awaits
 * anything, so the system call blocks the thread that runs it.
 */
#include "platform/windows/WinCredentialStore.h"

#include <windows.h>

#include <wincred.h>

#include <string>

namespace quolm::platform {
namespace {

// The names of one entry, checked against the Credential Manager's limits.
// An empty target means the entry cannot be opened.
struct EntryNames {
    std::wstring target;
    std::wstring user;

    // Account "token" of service "chat" gives the target "token.chat" and the user "token".
    static EntryNames of(const QString &service, const QString &account) {
        if (service.isEmpty() || account.isEmpty())
            return {};
        const QString target = account + QLatin1Char('.') + service;
        // QString counts UTF-16 units, which are the wchar_t units of these limits on Windows.
        if (target.size() > CRED_MAX_GENERIC_TARGET_NAME_LENGTH || account.size() > CRED_MAX_USERNAME_LENGTH)
            return {};
        return {target.toStdWString(), account.toStdWString()};
    }
    bool valid() const { return !target.empty(); }
};

// Without a logon session (a service account, a network logon) there is no
// credential set to open at all.
CredentialStore::Outcome failureOf(DWORD error) {
    if (error == ERROR_NOT_FOUND)
        return CredentialStore::Outcome::NotFound;
    if (error == ERROR_NO_SUCH_LOGON_SESSION)
        return CredentialStore::Outcome::OpenFailed;
    return CredentialStore::Outcome::Failed;
}

} // namespace

QCoro::Task<CredentialStore::ReadResult> WinCredentialStore::read(QString service, QString account) {
    const EntryNames names = EntryNames::of(service, account);
    if (!names.valid())
        co_return ReadResult{Outcome::OpenFailed, {}};
    PCREDENTIALW credential = nullptr;
    if (!CredReadW(names.target.c_str(), CRED_TYPE_GENERIC, 0, &credential))
        co_return ReadResult{failureOf(GetLastError()), {}};
    // The bytes are copied with their explicit length, so zero bytes survive; the copy must come
    // before CredFree, which releases the blob.
    QByteArray secret(reinterpret_cast<const char *>(credential->CredentialBlob),
                      static_cast<qsizetype>(credential->CredentialBlobSize));
    CredFree(credential);
    co_return ReadResult{Outcome::Done, secret};
}

QCoro::Task<CredentialStore::Outcome> WinCredentialStore::write(QString service, QString account,
                                                                QByteArray secret) {
    EntryNames names = EntryNames::of(service, account);
    if (!names.valid())
        co_return Outcome::OpenFailed;
    // Refused before the call, so an entry already stored keeps its old secret.
    if (secret.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE)
        co_return Outcome::Failed;
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    // The structure takes writable pointers into names and secret, which is why names is not const
    // here; both live until the call returns.
    credential.TargetName = names.target.data();
    credential.UserName = names.user.data();
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(secret.data());
    // Stays on this computer for this user; never roams with the profile.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    // CredWriteW creates the entry or replaces it, so there is no NotFound case as in failureOf().
    if (!CredWriteW(&credential, 0))
        co_return GetLastError() == ERROR_NO_SUCH_LOGON_SESSION ? Outcome::OpenFailed : Outcome::Failed;
    co_return Outcome::Done;
}

QCoro::Task<CredentialStore::Outcome> WinCredentialStore::remove(QString service, QString account) {
    const EntryNames names = EntryNames::of(service, account);
    if (!names.valid())
        co_return Outcome::OpenFailed;
    // Removing an entry that does not exist gives NotFound, not Done.
    if (!CredDeleteW(names.target.c_str(), CRED_TYPE_GENERIC, 0))
        co_return failureOf(GetLastError());
    co_return Outcome::Done;
}

} // namespace quolm::platform
