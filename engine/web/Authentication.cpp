/*
 * Decides for each web request whether it may be answered, reading the shared authentication mode
 * atomically on every call so that a mode change applies from the next request. Double
 * authentication checks Basic credentials against the local accounts on every request. Single
 * authentication checks the access key once and remembers success in the session's "Auth"
 * variable.
 */
#include "web/Authentication.h"

#include "accounts/LocalAccounts.h"
#include "iptrack/AccessKeys.h"
#include "web/WebRequest.h"
#include "web/WebSession.h"

#include <sodium.h>

Authenticator::Authenticator(AccessKeys& accessKeys, LocalAccounts& localAccounts,
                             const std::atomic<int>& authMode)
    : accessKeys_(accessKeys), localAccounts_(localAccounts), authMode_(authMode) {}

Authenticator::Verdict Authenticator::check(const WebRequest& request, WebSession& session) const {
    if (authMode_ != 0) {
        // Without accounts no credentials could succeed, so the request gets NoAccounts before any
        // credentials are checked.
        if (localAccounts_.accounts().isEmpty())
            return Verdict::NoAccounts;
        if (!request.basic ||
            !localAccounts_.VerifyLocalAccount(request.basic->user, request.basic->password))
            return Verdict::AskCredentials;
        return Verdict::LetIn;
    }

    const QString accessKey = QStringLiteral("accesskey");
    return session.withVariables([&](SessionVariables& variables) {
        // Only an "Auth" equal to "0" asks for a key. Once it is set to "1", later requests on the
        // session pass without one.
        if (variables.value(QStringLiteral("Auth")) != u'0')
            return Verdict::LetIn;
        if (!request.params.contains(accessKey) || !validAccessKey(request.params.value(accessKey)))
            return Verdict::TurnAway;
        variables.set(QStringLiteral("Auth"), QStringLiteral("1"));
        return Verdict::LetIn;
    });
}

bool Authenticator::validAccessKey(const QString& given) const {
    // Both comparisons always run, so the time taken does not tell which key matched.
    const bool previous = SameAccessKey(given, accessKeys_.previous());
    const bool current = SameAccessKey(given, accessKeys_.current());
    return previous || current;
}

bool SameAccessKey(const QString& given, const QString& key) {
    const QByteArray a = given.toUtf8();
    const QByteArray b = key.toUtf8();
    // Keys have a fixed length, so comparing the lengths first tells an attacker nothing.
    return !b.isEmpty() && a.size() == b.size() &&
           sodium_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}
