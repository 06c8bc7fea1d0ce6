#pragma once

#include <atomic>

class AccessKeys;
class LocalAccounts;
class QString;
class WebSession;
struct WebRequest;

// Whether a browser may be answered, by the authentication mode of the moment: 0 single
// authentication (a session is let in once by one of the two newest access keys), any other
// value double authentication (Basic credentials of a local account with every request).
class Authenticator {
public:
    enum class Verdict {
        LetIn,
        NoAccounts,     // double authentication without local accounts: answer nothing
        AskCredentials, // double authentication: wrong or missing credentials
        TurnAway,       // single authentication: no valid access key; the session must end
    };

    Authenticator(AccessKeys& accessKeys, LocalAccounts& localAccounts,
                  const std::atomic<int>& authMode);

    // In single authentication a valid "accesskey" sets the session's "Auth" to "1".
    Verdict check(const WebRequest& request, WebSession& session) const;

private:
    bool validAccessKey(const QString& given) const;

    AccessKeys& accessKeys_;
    LocalAccounts& localAccounts_;
    const std::atomic<int>& authMode_;
};

// Compares in a time that does not depend on where the texts differ; an empty key never matches.
bool SameAccessKey(const QString& given, const QString& key);
