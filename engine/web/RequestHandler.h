#pragma once

#include "core/Clock.h"
#include "web/Authentication.h"
#include "web/SnapshotPages.h"
#include "web/WebRequest.h"

#include <atomic>
#include <optional>

class AccessKeys;
class LocalAccounts;
class SessionStore;
class SiteNames;
class WebSession;

// Values the main thread changes while requests run; each is read as it stands, a change
// counting from the next request.
struct WebSwitches {
    std::atomic<bool> adminView{false};
    std::atomic<bool> showConnections{false};
    std::atomic<bool> showHeaders{false};
    std::atomic<int> authMode{0};
};

// Answers every request of the web server: header log, session, authentication, user and
// network parameters, the sessions grid, then the document.
class RequestHandler {
public:
    struct Parts {
        SessionStore& sessions;
        const WebSwitches& switches;
        AccessKeys& accessKeys;
        LocalAccounts& localAccounts;
        const SiteNames& siteNames;
        PictureFolders folders; // html: the templates' folder
        QString localIP;
        Clock clock;
    };

    explicit RequestHandler(Parts parts);

    // Never raises: an error while answering becomes status 500 with its message.
    WebReply IdHTTPServerMainCommandGet(const WebRequest& request) const;

private:
    // cookie receives the session cookie of a new session, which every reply then carries.
    WebReply answer(const WebRequest& request, HeaderList& cookie) const;
    WebReply answerDocument(const WebRequest& request, WebSession& session, const QString& userName,
                            bool localMode) const;
    WebReply answerSnapshotStep(const WebRequest& request, const QString& document,
                                WebSession& session) const;
    SiteNameList siteNameList() const;
    // The site of an "index" parameter: 1 when it is no number, nothing outside 0 to 4.
    static std::optional<int> siteOf(const RequestParams& params);

    Parts parts_;
    Authenticator authenticator_;
};
