/*
 * Tests the web request handler by feeding it parsed raw requests and checking the replies,
 * without any sockets. The fixture fills a temporary folder with probe templates, latest and
 * stored pictures, and files outside the served folders. It then wires one session store, switch
 * set, access keys, accounts and site names into the handler, all running on a manual clock. A
 * test usually lets a session in with the current access key, keeps the cookie's name=value from
 * the reply, and sends it back as a Cookie header. The recorder collects the log lines and grid
 * cells written while answering.
 */
#include "web/RequestHandler.h"
#include "WebTestSupport.h"
#include "accounts/LocalAccounts.h"
#include "iptrack/AccessKeys.h"
#include "monitor/SiteNames.h"
#include "web/SessionStore.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Time the manual clock shows; the login grid records it in day.month.year form.
const QDateTime Noon(QDate(2024, 5, 10), QTime(12, 0, 0));
// Content type of every HTML reply, error pages included.
const QByteArray PageType = "text/html; charset=utf-8";

// First header whose name matches exactly, or empty when there is none.
QByteArray header(const WebReply& reply, const QByteArray& name) {
    for (const auto& [key, value] : reply.headers)
        if (key == name)
            return value;
    return {};
}

// Drives the request handler without sockets, on a temporary program folder.
class RequestHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Writes the probe templates into HTML/; ProbeValue reads single filled placeholders back
        // out of a reply body.
        WriteProbeTemplates(folder, "HTML/");
        folder.write("HTML/style.css", "body{}");
        // Two files named secret.txt, one in the program folder and one in Captures, neither
        // inside a served folder; the traversal tests check that their text never comes back.
        folder.write("secret.txt", "SECRET");
        folder.write("Captures/secret.txt", "SECRET");
        folder.write("Captures/Web/snapshot_1_now.jpg", "latest 1");
        folder.write("Captures/Web/snapshot_1_thu.jpg", "latest thumb 1");
        // Three stored snapshots of site 1 with thumbnails, five minutes apart; each file's text
        // names its time, so a reply shows which file was served.
        for (const char* time : {"100000", "100500", "101000"}) {
            folder.write(QString("Captures/Snaps/snapshot_1_20240510_%1.jpg").arg(time),
                         QByteArray("stored ") + time);
            folder.write(QString("Captures/Snaps/Thumb/snapshot_1_20240510_%1.jpg").arg(time),
                         QByteArray("thumb ") + time);
        }
        keys.initialise();
        // The video page addresses sessions that are not local by this public address.
        keys.setPublicIP("203.0.113.7");
        for (int site = 1; site <= 4; ++site)
            siteNames.setName(site, QString("Site %1").arg(site));
    }

    WebReply request(const QByteArray& target, const QByteArray& cookie = {},
                     HeaderList headers = {}) {
        RawRequest raw;
        raw.target = target;
        // The cookie is sent the way a browser returns it, as a Cookie header.
        if (!cookie.isEmpty())
            headers.append({"Cookie", cookie});
        raw.headers = headers;
        raw.head = "GET " + target + " HTTP/1.1\r\nHost: pc\r\n\r\n";
        // Fixed peer; its port is the value the login grid records.
        raw.remoteAddr = "192.168.1.20";
        raw.remotePort = 50123;
        return handler.IdHTTPServerMainCommandGet(ParseWebRequest(raw));
    }

    static QByteArray cookieOf(const WebReply& reply) {
        const QByteArray setCookie = header(reply, "Set-Cookie");
        // Keeps only the name=value before the first ';', the part a client sends back; this is
        // empty when the reply set no cookie.
        return setCookie.left(setCookie.indexOf(';'));
    }

    // A session let in by the current access key; its cookie.
    QByteArray letIn(const QByteArray& extra = {}) {
        // extra adds more query parameters, for example "&local=1".
        const WebReply reply = request("/index.html?accesskey=" + keys.current().toUtf8() + extra);
        EXPECT_EQ(reply.status, 200);
        return cookieOf(reply);
    }

    std::shared_ptr<WebSession> sessionOf(const QByteArray& cookie) {
        // The session id is the text after '=' in the cookie.
        return sessions.obtain({QString::fromUtf8(cookie.mid(cookie.indexOf('=') + 1))}, "x")
            .session;
    }

    TempFolder folder;
    SyncRecorder recorder;
    ManualClock clock{Noon};
    WebSwitches switches;
    AccessKeys keys;
    LocalAccounts accounts;
    SiteNames siteNames;
    // A non-zero first argument turns sessions on; compare the store built with 0 in the test
    // without sessions.
    SessionStore sessions{240000, clock.clock(), switches.adminView,
                          [](const QDateTime& t) { return GridTime(t); }};
    // The three folders are the HTML templates, the stored snapshots and the latest pictures; the
    // address after them is the local one that video links use for local sessions.
    RequestHandler handler{
        {sessions,
         switches,
         keys,
         accounts,
         siteNames,
         {folder.file("HTML/"), folder.file("Captures/Snaps/"), folder.file("Captures/Web/")},
         "192.168.1.5",
         clock.clock()}};
};

// The first request carries the key plus a user name and local mode; the reply sets a session
// cookie with a 15-character alphanumeric id.
TEST_F(RequestHandlerTest, AValidAccessKeyLetsTheSessionInOnceWithUserAndLocalMode) {
    const WebReply first =
        request("/index.html?accesskey=" + keys.current().toUtf8() + "&user=Ann&local=1");
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.contentType, PageType);
    EXPECT_EQ(ProbeValue(first.body, "UserName"), QStringLiteral("Ann"));
    EXPECT_EQ(ProbeValue(first.body, "SiteName4"), QStringLiteral("Site 4"));
    const QByteArray setCookie = header(first, "Set-Cookie");
    EXPECT_TRUE(QRegularExpression("^IDHTTPSESSIONID=[A-Za-z0-9]{15}; Path=/; HttpOnly; "
                                   "SameSite=Lax$")
                    .match(QString::fromUtf8(setCookie))
                    .hasMatch())
        << setCookie.toStdString();

    const QByteArray cookie = cookieOf(first);
    // Sent with the cookie, a later request is answered from the same session and sets no new
    // cookie.
    const WebReply later = request("/index.html", cookie);
    EXPECT_EQ(later.status, 200);
    EXPECT_EQ(header(later, "Set-Cookie"), QByteArray());
    EXPECT_EQ(ProbeValue(later.body, "UserName"), QStringLiteral("Ann"));
    const auto session = sessionOf(cookie);
    EXPECT_EQ(session->value("Auth"), QStringLiteral("1"));
    EXPECT_EQ(session->value("LocalMode"), QStringLiteral("1"));
    // The grid gets the peer port, the user name and the clock's time.
    EXPECT_EQ(recorder.grid.cell(3, 1), QStringLiteral("50123"));
    EXPECT_EQ(recorder.grid.cell(4, 1), QStringLiteral("Ann"));
    EXPECT_EQ(recorder.grid.cell(5, 1), QStringLiteral("10.05.2024 12:00:00"));

    // An empty "user" still counts; without one the session's name is used.
    EXPECT_EQ(ProbeValue(request("/index.html?user=", cookie).body, "UserName"), QString());
    EXPECT_EQ(ProbeValue(request("/index.html", cookie).body, "UserName"), QString());
}

TEST_F(RequestHandlerTest, ThePreviousKeyStillLetsInButTheOneBeforeItDoesNot) {
    // Before renew(), oldest is the previous key and older the current one; afterwards older is
    // one step back and still works, while oldest, two steps back, is refused.
    const QByteArray oldest = keys.previous().toUtf8();
    const QByteArray older = keys.current().toUtf8();
    keys.renew();
    EXPECT_EQ(ProbeValue(request("/index.html?accesskey=" + older).body, "Version"),
              QStringLiteral("1.10"));
    const WebReply refused = request("/index.html?accesskey=" + oldest);
    EXPECT_EQ(ProbeValue(refused.body, "Lang_SessionClosed"), QStringLiteral("Session ended"));
    EXPECT_EQ(request("/index.html?accesskey=" + older.toLower(), {}).body, refused.body)
        << "keys are compared exactly";
}

TEST_F(RequestHandlerTest, ASessionNotLetInGetsTheLogoutPageAndEnds) {
    // Run in both views: the logout page and the end of the session come either way, and only the
    // administrator view adds the "Session not validated" line.
    for (const bool adminView : {false, true}) {
        switches.adminView = adminView;
        recorder.lines.clear();
        const WebReply reply = request("/snapshot_1_now.jpg?accesskey=wrong");
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.contentType, PageType);
        EXPECT_EQ(ProbeValue(reply.body, "Lang_PleaseClose"),
                  QStringLiteral("Please close the web browser to avoid undesired access"));
        // A refused session is removed rather than kept as one that was not let in.
        EXPECT_EQ(sessions.count(), 0);
        EXPECT_EQ(recorder.lines.contains("Session not validated"), adminView);
        EXPECT_EQ(recorder.countStartingWith("... session ended at 192.168.1.20"), 1);
    }
}

TEST_F(RequestHandlerTest, AnAccessKeyOfALetInSessionIsIgnored) {
    // Once a session is let in, a wrong key in the query does not throw it out.
    const QByteArray cookie = letIn();
    EXPECT_EQ(ProbeValue(request("/index.html?accesskey=wrong", cookie).body, "Version"),
              QStringLiteral("1.10"));
}

TEST_F(RequestHandlerTest, LogOutEndsTheSessionAndTheNextRequestStartsAnother) {
    const QByteArray cookie = letIn();
    const WebReply logout = request("/logout.html", cookie);
    EXPECT_EQ(ProbeValue(logout.body, "Lang_SessionClosed"), QStringLiteral("Session ended"));
    EXPECT_EQ(sessions.count(), 0);

    // The old cookie now names no session, so a new one starts with a new cookie and, having no
    // key, is refused with the logout page.
    const WebReply next = request("/index.html", cookie);
    EXPECT_NE(cookieOf(next), QByteArray());
    EXPECT_NE(cookieOf(next), cookie);
    EXPECT_EQ(ProbeValue(next.body, "Lang_SessionClosed"), QStringLiteral("Session ended"));
}

TEST_F(RequestHandlerTest, DoubleAuthenticationChecksBasicCredentialsWithEveryRequest) {
    // authMode 1 requires Basic credentials; with no account stored, a plain 200 with an empty
    // body comes back.
    switches.authMode = 1;
    const WebReply noAccounts = request("/index.html");
    EXPECT_EQ(noAccounts.status, 200);
    EXPECT_TRUE(noAccounts.body.isEmpty());

    ASSERT_TRUE(accounts.add("guard", "Secret-1"));
    const auto basic = [](const QByteArray& credentials) {
        return HeaderList{{"Authorization", "Basic " + credentials.toBase64()}};
    };
    // Refused cases: no header, the password in the wrong case, the user name in the wrong case,
    // and an empty name and password; each one gets 401 with the Basic challenge.
    for (const HeaderList& wrong :
         {HeaderList{}, basic("guard:secret-1"), basic("Guard:Secret-1"), basic(":")}) {
        const WebReply refused = request("/index.html?user=Ann", {}, wrong);
        EXPECT_EQ(refused.status, 401);
        EXPECT_EQ(header(refused, "WWW-Authenticate"), QByteArray("Basic realm=\"Ostrand\""));
        EXPECT_EQ(refused.body, QByteArray("<HTML><BODY><B>401 Unauthorized</B></BODY></HTML>"));
    }

    // The right credentials let the request in and start a session.
    const WebReply page = request("/index.html", {}, basic("guard:Secret-1"));
    EXPECT_EQ(page.status, 200);
    EXPECT_EQ(ProbeValue(page.body, "UserName"), QString()) << "the Basic name is not shown";
    const QByteArray cookie = cookieOf(page);
    EXPECT_EQ(request("/index.html", cookie).status, 401) << "the session alone is not enough";

    // After logging out, the same credentials with the old cookie start a fresh session that sets
    // a new cookie and takes the user from the query.
    request("/logout.html", cookie, basic("guard:Secret-1"));
    const WebReply again = request("/index.html?user=Ann", cookie, basic("guard:Secret-1"));
    EXPECT_EQ(again.status, 200);
    EXPECT_NE(cookieOf(again), QByteArray());
    EXPECT_EQ(ProbeValue(again.body, "UserName"), QStringLiteral("Ann"));
}

// One document request: the expected status, body, content type and whether the connection is
// closed.
struct DocumentCase {
    const char* name;
    QByteArray target;
    int status;
    QByteArray body;
    QByteArray contentType;
    bool closes;
};

void PrintTo(const DocumentCase& c, std::ostream* os) {
    *os << c.name;
}

// In this table every 404 closes the connection and every 200 keeps it open. Names are
// case-sensitive, so /Index.html is looked up as a file; a stored picture that does not exist is
// replaced by the blank one; request.html is empty before any browsing step; site indexes 5, -1
// and 12 fall outside the four sites; and a picture index holding a path is refused.
const DocumentCase DocumentCases[] = {
    {"StyleSheet", "/style.css", 200, "body{}", "text/css; charset=utf-8", false},
    {"UnknownFile", "/missing.css", 404,
     "ERROR: The requested URL /missing.css was not found on this server.", PageType, true},
    {"FixedNameInAnotherCaseIsAFile", "/Index.html", 404,
     "ERROR: The requested URL /Index.html was not found on this server.", PageType, true},
    {"MarkupInTheNotFoundTextIsEscaped", "/%3Cb%3E.html", 404,
     "ERROR: The requested URL /&lt;b&gt;.html was not found on this server.", PageType, true},
    {"LatestPicture", "/snapshot_1_now.jpg", 200, "latest 1", "image/jpeg", false},
    {"StoredPicture", "/snapshot_1_20240510_100000.jpg", 200, "stored 100000", "image/jpeg", false},
    {"MissingPictureIsTheBlankOne", "/snapshot_1_20240509_100000.jpg", 200, "blank now",
     "image/jpeg", false},
    {"StatusBeforeAnyStep", "/request.html", 200, "", PageType, false},
    {"VideoOfNoSite", "/video.html?index=5", 404,
     "ERROR: The requested URL /video.html was not found on this server.", PageType, true},
    {"SiteOfNoSite", "/site.html?index=-1", 404,
     "ERROR: The requested URL /site.html was not found on this server.", PageType, true},
    {"PictureOfNoSite", "/snap.jpg?index=12", 404,
     "ERROR: The requested URL /snap.jpg was not found on this server.", PageType, true},
    {"PictureNameLeadingOut", "/snap.jpg?index=/../../secret.txt%00", 404,
     "ERROR: The requested URL /snap.jpg was not found on this server.", PageType, true},
    {"PictureNameInAMissingSubfolder", "/snap.jpg?index=1/x", 200, "", "image/jpeg", false},
};

class DocumentTest : public RequestHandlerTest,
                     public ::testing::WithParamInterface<DocumentCase> {};

TEST_P(DocumentTest, AnswersTheDocument) {
    const DocumentCase& c = GetParam();
    // Each case runs in a freshly let-in session.
    const WebReply reply = request(c.target, letIn());
    EXPECT_EQ(reply.status, c.status);
    EXPECT_EQ(reply.body, c.body);
    EXPECT_EQ(reply.contentType, c.contentType);
    EXPECT_EQ(reply.closeConnection, c.closes);
}

INSTANTIATE_TEST_SUITE_P(Table, DocumentTest, ::testing::ValuesIn(DocumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

class TraversalTest : public RequestHandlerTest,
                      public ::testing::WithParamInterface<const char*> {};

// Only a 404 passes, and the secret text must not appear even in the error body.
TEST_P(TraversalTest, NothingOutsideItsFolderIsServed) {
    const WebReply reply = request(GetParam(), letIn());
    EXPECT_EQ(reply.status, 404);
    EXPECT_FALSE(reply.body.contains("SECRET"));
}

// Covers plain and encoded dot segments, backslashes, drive letters, a NUL byte, three dots, a dot
// segment with a trailing space, dot segments after a served name, and reserved device names.
INSTANTIATE_TEST_SUITE_P(
    Table, TraversalTest,
    ::testing::Values("/../secret.txt", "/%2e%2e/secret.txt", "/%2E%2E%2Fsecret.txt",
                      "/..%5csecret.txt", "/%5c..%5c..%5cCaptures%5csecret.txt", "/C:/secret.txt",
                      "/c:..%5csecret.txt", "/style.css%00.txt", "/.../secret.txt",
                      "/..%20/secret.txt", "/snapshot/../../secret.txt",
                      "/snapshot_1_now.jpg/../../../secret.txt", "/snapshot%5c..%5c..%5csecret.txt",
                      "/%2e%2e/%2e%2e/Captures/secret.txt", "/CON", "/nul.css"));

TEST_F(RequestHandlerTest, SlashAndIndexAreTheSameStartPage) {
    const QByteArray cookie = letIn();
    EXPECT_EQ(request("/", cookie).body, request("/index.html", cookie).body);
}

TEST_F(RequestHandlerTest, TheStartPageSwitchesScripts) {
    const QByteArray cookie = letIn();
    // Each command sets the session's Scripts value, and the page offers the opposite command; an
    // unknown command leaves scripts off.
    const WebReply off = request("/index.html?command=disablescripts", cookie);
    EXPECT_EQ(ProbeValue(off.body, "CommandScripts"), QStringLiteral("enablescripts"));
    EXPECT_EQ(ProbeValue(off.body, "Lang_ControlScripts"), QStringLiteral("Scripts On"));
    EXPECT_EQ(sessionOf(cookie)->value("Scripts"), QStringLiteral("0"));
    EXPECT_EQ(ProbeValue(request("/index.html?command=other", cookie).body, "CommandScripts"),
              QStringLiteral("enablescripts"));
    const WebReply on = request("/index.html?command=enablescripts", cookie);
    EXPECT_EQ(ProbeValue(on.body, "CommandScripts"), QStringLiteral("disablescripts"));
    EXPECT_EQ(ProbeValue(on.body, "Lang_ControlScripts"), QStringLiteral("Scripts Off"));
}

TEST_F(RequestHandlerTest, TheVideoPageAddressesTheCaptureProgramsPort) {
    const QByteArray cookie = letIn();
    // The port follows the site number as 6000 plus the index, so site 2 gives 6002; without
    // local=1 the host is the public address set in SetUp.
    const WebReply publicPage = request("/video.html?index=2", cookie);
    EXPECT_EQ(ProbeValue(publicPage.body, "VideoURL"), QStringLiteral("http://203.0.113.7:6002"));
    EXPECT_EQ(ProbeValue(publicPage.body, "SiteName"), QStringLiteral("Site 2"));
    EXPECT_EQ(ProbeValue(publicPage.body, "Status"), QStringLiteral("Realtime video"));

    // With local=1 the handler's local address is used instead.
    const WebReply local = request("/video.html?index=4&local=1", cookie);
    EXPECT_EQ(ProbeValue(local.body, "VideoURL"), QStringLiteral("http://192.168.1.5:6004"));

    // An index that is not a number falls back to site 1 and port 6001, while its raw text is
    // still shown, escaped, as the site id.
    const WebReply noNumber = request("/video.html?index=%3Cx%3E", cookie);
    EXPECT_EQ(ProbeValue(noNumber.body, "VideoURL"), QStringLiteral("http://192.168.1.5:6001"));
    EXPECT_EQ(ProbeValue(noNumber.body, "SiteName"), QStringLiteral("Site 1"));
    EXPECT_EQ(ProbeValue(noNumber.body, "SiteId"), QStringLiteral("&lt;x&gt;"));
}

class SnapshotBrowsingTest : public RequestHandlerTest {
protected:
    // Every browsing test works in this one session, let in here.
    void SetUp() override {
        RequestHandlerTest::SetUp();
        cookie = letIn();
    }

    // The site page after a command, as "Current|Status|Snap".
    QString step(const QByteArray& query) {
        // Site 1 is the only site with stored snapshots.
        const WebReply page = request("/site.html?index=1" + query, cookie);
        EXPECT_EQ(page.status, 200);
        return ProbeValue(page.body, "Current") + "|" + ProbeValue(page.body, "Status") + "|" +
               ProbeValue(page.body, "Snap");
    }

    QByteArray cookie;
};

TEST_F(SnapshotBrowsingTest, StepsBackAndForthThroughTheStoredSnapshots) {
    // A fresh session starts at the latest picture, named by its "now" suffix.
    EXPECT_EQ(step(""), QStringLiteral("now|Last snapshot|snapshot_1_now.jpg"));
    // prevsnap from the latest picture goes to the newest stored snapshot, 101000, and the status
    // turns to History.
    EXPECT_EQ(step("&command=prevsnap"),
              QStringLiteral("20240510_101000|History|snapshot_1_20240510_101000.jpg"));
    // request.html returns the session's status text alone.
    EXPECT_EQ(request("/request.html", cookie).body, QByteArray("History"));
    EXPECT_EQ(step("&command=prevsnap"),
              QStringLiteral("20240510_100500|History|snapshot_1_20240510_100500.jpg"));
    EXPECT_EQ(step("&command=nextsnap"),
              QStringLiteral("20240510_101000|History|snapshot_1_20240510_101000.jpg"));
    // nextsnap past the newest stored snapshot returns to the latest picture.
    EXPECT_EQ(step("&command=nextsnap"), QStringLiteral("now|Last snapshot|snapshot_1_now.jpg"));
    EXPECT_EQ(request("/request.html", cookie).body, QByteArray("Last snapshot"));
}

TEST_F(SnapshotBrowsingTest, SearchesTheFirstSnapshotAfterTheTypedMinute) {
    // The typed minute 10:05 skips the snapshot taken at exactly 10:05:00 and lands on 10:10:00,
    // so the match must be strictly later.
    EXPECT_EQ(step("&command=search&datetime=10:05"),
              QStringLiteral("20240510_101000|Search succesful|snapshot_1_20240510_101000.jpg"));
    // An hour of 25, or a time without a colon, is an error that leaves the position where it was.
    EXPECT_EQ(step("&command=search&datetime=25:00"),
              QStringLiteral("20240510_101000|Error when searching|"
                             "snapshot_1_20240510_101000.jpg"));
    EXPECT_EQ(step("&command=search&datetime=1005"),
              QStringLiteral("20240510_101000|Error when searching|"
                             "snapshot_1_20240510_101000.jpg"));
    // With no snapshot after 10:11, the search returns to the latest picture.
    EXPECT_EQ(step("&command=search&datetime=10:11"),
              QStringLiteral("now|Last snapshot|snapshot_1_now.jpg"));
    // A date may follow the time; 9:00 lies before all three snapshots, so the earliest one is
    // found.
    EXPECT_EQ(step("&command=search&datetime=9:00%2010/5/2024"),
              QStringLiteral("20240510_100000|Search succesful|snapshot_1_20240510_100000.jpg"));
}

TEST_F(SnapshotBrowsingTest, ThumbsModeShowsThumbnailsInSmallerSizes) {
    const WebReply thumbs = request("/site.html?index=1&command=modethumbs", cookie);
    // Thumbs mode uses the "thu" suffix and halves the sizes of the snaps mode.
    EXPECT_EQ(ProbeValue(thumbs.body, "Current"), QStringLiteral("thu"));
    EXPECT_EQ(ProbeValue(thumbs.body, "Status"), QStringLiteral("Thumb mode"));
    EXPECT_EQ(ProbeValue(thumbs.body, "WidthSnap") + "x" + ProbeValue(thumbs.body, "HeightSnap") +
                  "/" + ProbeValue(thumbs.body, "WidthMap"),
              QStringLiteral("320x240/160"));
    EXPECT_EQ(ProbeValue(thumbs.body, "CommandMode") + "|" +
                  ProbeValue(thumbs.body, "Lang_ControlMode"),
              QStringLiteral("modesnaps|Snaps mode"));
    // In thumbs mode, snap.jpg and stored picture names serve the thumbnail files, and a missing
    // one gives the thumbnail blank.
    EXPECT_EQ(request("/snap.jpg?index=1&command=enablescripts", cookie).body,
              QByteArray("latest thumb 1"));
    EXPECT_EQ(request("/snapshot_1_20240510_100500.jpg", cookie).body, QByteArray("thumb 100500"));
    EXPECT_EQ(request("/snapshot_1_20240509_100500.jpg", cookie).body, QByteArray("blank thu"));
    EXPECT_EQ(step("&command=prevsnap"),
              QStringLiteral("20240510_101000|History|snapshot_1_20240510_101000.jpg"));
    EXPECT_EQ(request("/snap.jpg?index=1&command=enablescripts", cookie).body,
              QByteArray("thumb 101000"));

    // Back at the latest picture, thumbs mode names it with the thu suffix.
    EXPECT_EQ(step("&command=nextsnap"), QStringLiteral("thu|Last snapshot|snapshot_1_thu.jpg"));
    // modesnaps restores the full-size suffix and sizes.
    const WebReply snaps = request("/site.html?index=1&command=modesnaps", cookie);
    EXPECT_EQ(ProbeValue(snaps.body, "Current"), QStringLiteral("now"));
    EXPECT_EQ(ProbeValue(snaps.body, "Status"), QStringLiteral("Snaps mode"));
    EXPECT_EQ(ProbeValue(snaps.body, "WidthSnap"), QStringLiteral("640"));
}

TEST_F(SnapshotBrowsingTest, AMissingStoredPictureIsEmptyAsSnapAndBlankAsDocument) {
    step("&command=prevsnap");
    // The file at the current position is removed after stepping to it.
    QFile::remove(folder.file("Captures/Snaps/snapshot_1_20240510_101000.jpg"));
    const WebReply snap = request("/snap.jpg?index=1&command=enablescripts", cookie);
    EXPECT_EQ(snap.status, 200);
    // snap.jpg then answers 200 with no body, while the same name asked for as a document falls
    // back to the blank picture.
    EXPECT_TRUE(snap.body.isEmpty());
    EXPECT_EQ(request("/snapshot_1_20240510_101000.jpg", cookie).body, QByteArray("blank now"));
}

TEST_F(SnapshotBrowsingTest, TheScriptsSwitchKeepsTheSnapshot) {
    // The position first moves to a stored snapshot, to show that the switch does not reset it.
    step("&command=prevsnap");
    const WebReply off = request("/site.html?index=1&command=disablescripts", cookie);
    // With scripts off, %%ScriptMode is empty and the status reports the switch.
    EXPECT_EQ(ProbeValue(off.body, "ScriptMode"), QString());
    EXPECT_EQ(ProbeValue(off.body, "Status"), QStringLiteral("Scripts Off"));
    EXPECT_EQ(ProbeValue(off.body, "Current"), QStringLiteral("20240510_101000"));
    EXPECT_EQ(ProbeValue(off.body, "CommandScripts"), QStringLiteral("enablescripts"));
    const WebReply on = request("/site.html?index=1&command=enablescripts", cookie);
    EXPECT_EQ(ProbeValue(on.body, "ScriptMode"), QStringLiteral(" onload=\"wcf_setup()\""));
    EXPECT_EQ(ProbeValue(on.body, "Status"), QStringLiteral("Scripts On"));
}

TEST_F(RequestHandlerTest, AnErrorWhileAnsweringIs500WithItsMessageAndTheSessionGoesOn) {
    const QByteArray cookie = letIn();
    // The template is kept so it can be restored after the failure.
    const QByteArray site = folder.read("HTML/site.html");
    QFile::remove(folder.file("HTML/site.html"));
    // Building the site page without its template throws; the reply is 500 with the message, which
    // names the file.
    const WebReply failed = request("/site.html?index=1", cookie);
    EXPECT_EQ(failed.status, 500);
    EXPECT_TRUE(failed.body.contains("site.html")) << failed.body.toStdString();

    folder.write("HTML/site.html", site);
    // The same cookie still works, so the error did not end the session.
    EXPECT_EQ(request("/site.html?index=1", cookie).status, 200);
}

TEST_F(RequestHandlerTest, WithoutSessionsEveryRequestGetsAnEmptyReply) {
    // A store built with 0 keeps no sessions, so the handler gives an empty 200 with no headers
    // and logs nothing.
    SessionStore off(0, clock.clock(), switches.adminView, {});
    RequestHandler noSessions(
        {off,
         switches,
         keys,
         accounts,
         siteNames,
         {folder.file("HTML/"), folder.file("Captures/Snaps/"), folder.file("Captures/Web/")},
         "192.168.1.5",
         clock.clock()});
    // Built by hand with only a target, so even a valid key gets nothing back.
    RawRequest raw;
    raw.target = "/index.html?accesskey=" + keys.current().toUtf8();
    const WebReply reply = noSessions.IdHTTPServerMainCommandGet(ParseWebRequest(raw));
    EXPECT_EQ(reply.status, 200);
    EXPECT_TRUE(reply.body.isEmpty());
    EXPECT_TRUE(reply.headers.isEmpty());
    EXPECT_TRUE(recorder.lines.isEmpty());
}

TEST_F(RequestHandlerTest, TheHeaderLogShowsTheRawRequestWithSecretsMasked) {
    switches.showHeaders = true;
    // showHeaders alone logs nothing outside the administrator view.
    request("/index.html?accesskey=" + keys.current().toUtf8());
    EXPECT_EQ(recorder.countStartingWith("GET "), 0) << "only in the administrator view";

    switches.adminView = true;
    recorder.lines.clear();
    RawRequest raw;
    raw.target = "/index.html?accesskey=" + keys.current().toUtf8();
    // The raw head carries both secrets: the access key in the target and a Basic Authorization
    // value.
    raw.head = "GET " + raw.target + " HTTP/1.1\r\nHost: pc\r\nAuthorization: Basic eDp5\r\n\r\n";
    handler.IdHTTPServerMainCommandGet(ParseWebRequest(raw));
    // The first log line is the head with the key's value and the whole Authorization value
    // replaced by ***.
    EXPECT_EQ(recorder.lines.first(),
              QStringLiteral("GET /index.html?accesskey=*** HTTP/1.1\r\nHost: pc\r\n"
                             "Authorization: ***\r\n"));
    // The key must appear in no logged line.
    EXPECT_FALSE(recorder.lines.join('\n').contains(keys.current()));
}

} // namespace
