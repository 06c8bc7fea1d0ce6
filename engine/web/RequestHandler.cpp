#include "web/RequestHandler.h"

#include "core/SessionSync.h"
#include "iptrack/AccessKeys.h"
#include "monitor/SiteNames.h"
#include "web/PageTemplates.h"
#include "web/Replies.h"
#include "web/SafePath.h"
#include "web/SessionStore.h"

#include <QFileInfo>

namespace {

void postLine(const QString& text) {
    wct_SessionSync::Post(SessionSyncKind::ThreadLog, 0, {}, {}, {}, {}, {}, {}, text);
}

QByteArray sessionCookie(const QString& id) {
    return (SessionCookieName + u'=' + id + QStringLiteral("; Path=/; HttpOnly; SameSite=Lax"))
        .toUtf8();
}

QString onOff(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

RequestHandler::RequestHandler(Parts parts)
    : parts_(std::move(parts)),
      authenticator_(parts_.accessKeys, parts_.localAccounts, parts_.switches.authMode) {}

WebReply RequestHandler::IdHTTPServerMainCommandGet(const WebRequest& request) const {
    HeaderList cookie;
    WebReply reply;
    try {
        reply = answer(request, cookie);
    } catch (const std::exception& e) {
        reply = ErrorReply(QString::fromUtf8(e.what()));
    }
    reply.headers = cookie + reply.headers;
    return reply;
}

WebReply RequestHandler::answer(const WebRequest& request, HeaderList& cookie) const {
    const bool adminView = parts_.switches.adminView;
    if (adminView && parts_.switches.showHeaders)
        postLine(MaskedHead(request.head));

    // Without sessions there is nobody to let in: the reply stays empty.
    if (!parts_.sessions.enabled())
        return {};
    const auto [session, created] =
        parts_.sessions.obtain(request.sessionCookies, request.remoteAddr);
    if (created)
        cookie.append({QByteArrayLiteral("Set-Cookie"), sessionCookie(session->id())});

    switch (authenticator_.check(request, *session)) {
    case Authenticator::Verdict::LetIn:
        break;
    case Authenticator::Verdict::NoAccounts:
        return {};
    case Authenticator::Verdict::AskCredentials:
        return UnauthorizedReply();
    case Authenticator::Verdict::TurnAway:
        if (adminView)
            postLine(QStringLiteral("Session not validated"));
        // Ended before the page is built: a missing template must not keep the session.
        parts_.sessions.end(session->id());
        return PageReply(BuildLogoutPage(parts_.folders.html));
    }

    QString userName;
    bool localMode = false;
    session->withVariables([&](SessionVariables& variables) {
        const QString user = QStringLiteral("user");
        const QString local = QStringLiteral("local");
        if (request.params.contains(user))
            variables.set(QStringLiteral("UserName"), request.params.value(user));
        userName = variables.value(QStringLiteral("UserName"));
        if (request.params.contains(local))
            variables.set(QStringLiteral("LocalMode"), request.params.value(local));
        localMode = variables.isOn(QStringLiteral("LocalMode"));
    });
    parts_.sessions.showRequest(*session, request.remotePort, userName);

    return answerDocument(request, *session, userName, localMode);
}

WebReply RequestHandler::answerDocument(const WebRequest& request, WebSession& session,
                                        const QString& userName, bool localMode) const {
    const QString document =
        request.document == u'/' ? QStringLiteral("/index.html") : request.document;

    if (document == u"/logout.html") {
        session.set(QStringLiteral("Auth"), QStringLiteral("0"));
        parts_.sessions.end(session.id());
        return PageReply(BuildLogoutPage(parts_.folders.html));
    }
    if (document == u"/request.html")
        return PageReply(session.value(QStringLiteral("Status")));
    if (document == u"/index.html") {
        const QString command = request.params.value(QStringLiteral("command"));
        bool scriptsOn = false;
        session.withVariables([&](SessionVariables& variables) {
            if (command == u"disablescripts" || command == u"enablescripts")
                variables.set(QStringLiteral("Scripts"), onOff(command == u"enablescripts"));
            scriptsOn = variables.isOn(QStringLiteral("Scripts"));
        });
        return PageReply(BuildIndexPage(parts_.folders.html,
                                        {userName, ScriptsSwitch(scriptsOn), siteNameList()}));
    }
    if (document == u"/video.html") {
        const auto site = siteOf(request.params);
        if (!site)
            return NotFoundReply(document);
        const QString host = localMode ? parts_.localIP : parts_.accessKeys.publicIP();
        return PageReply(BuildVideoPage(
            parts_.folders.html,
            {siteNameList(), request.params.value(QStringLiteral("index")),
             parts_.siteNames.name(*site),
             QStringLiteral("http://") + host + u':' + QString::number(6000 + *site)}));
    }
    if (document == u"/site.html" || document == u"/snap.jpg")
        return answerSnapshotStep(request, document, session);
    if (document.contains(QStringLiteral("snapshot")))
        return SnapshotDocumentReply(parts_.folders, document,
                                     SnapView::of(session.value(QStringLiteral("Thumbs")) == u'1'));

    const QString path = PathInsideFolder(parts_.folders.html, document);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return NotFoundReply(document);
    return FileReply(path);
}

WebReply RequestHandler::answerSnapshotStep(const WebRequest& request, const QString& document,
                                            WebSession& session) const {
    const auto site = siteOf(request.params);
    if (!site)
        return NotFoundReply(document);
    const QDate today = parts_.clock().date();
    // One browser's steps run one after another: each starts from where the last one left.
    const SnapshotStepResult step = session.withVariables([&](SessionVariables& variables) {
        return RunSnapshotStep(request.params, *site, variables, parts_.folders.snaps, today);
    });
    if (document == u"/snap.jpg")
        return SnapPictureReply(parts_.folders, step);

    SitePageValues values;
    values.scriptsOn = step.scriptsOn;
    values.scripts = ScriptsSwitch(step.scriptsOn);
    values.view = step.view;
    values.siteNames = siteNameList();
    values.siteId = request.params.value(QStringLiteral("index"));
    values.snapName = step.snapName;
    values.current = step.shown;
    values.siteName = parts_.siteNames.name(*site);
    values.status = step.status;
    return PageReply(BuildSitePage(parts_.folders.html, values));
}

SiteNameList RequestHandler::siteNameList() const {
    return {parts_.siteNames.name(1), parts_.siteNames.name(2), parts_.siteNames.name(3),
            parts_.siteNames.name(4)};
}

std::optional<int> RequestHandler::siteOf(const RequestParams& params) {
    bool isNumber = false;
    const int site = params.value(QStringLiteral("index")).toInt(&isNumber);
    if (!isNumber)
        return 1;
    if (site < 0 || site >= SiteNames::Count)
        return std::nullopt;
    return site;
}
