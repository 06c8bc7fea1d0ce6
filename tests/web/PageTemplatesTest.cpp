/*
 * Tests the page template helpers: loading a template file as CRLF-joined text, filling
 * placeholders, HTML escaping, and building the logout, index, video and site pages from a folder.
 * Each page has a fixed list of placeholders that the builders fill in order, which matters
 * because some names are prefixes of others. The tests compare those lists, trace the filled
 * output of small templates, and check that the delivered template files carry every name.
 */
#include "web/PageTemplates.h"
#include "TempFolder.h"
#include "core/EngineError.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// Keeps the list order, so whole lists can be compared to check the placeholder order.
QStringList namesOf(const Placeholders& placeholders) {
    QStringList names;
    for (const auto& placeholder : placeholders)
        names << placeholder.first;
    return names;
}

struct LoadCase {
    const char* name;
    QByteArray file;
    QString expected;
};

// Lets the test output name a case instead of dumping its bytes.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

// Every line end, CRLF, LF or a lone CR, closes a line and comes out as CRLF, and the last line
// gets one too; for example "a\n\r\n\rb" is the lines a, empty, empty and b, giving three CRLFs
// between them and one after. An empty file stays empty, with no line break added.
const LoadCase LoadCases[] = {
    {"CrLfKept", "a\r\nb\r\n", "a\r\nb\r\n"},
    {"LastLineGetsItsLineBreak", "a\r\nb", "a\r\nb\r\n"},
    {"LineFeedsBecomeCrLf", "a\nb\n", "a\r\nb\r\n"},
    {"CarriageReturnsBecomeCrLf", "a\rb", "a\r\nb\r\n"},
    {"EmptyLinesStay", "a\n\r\n\rb", "a\r\n\r\n\r\nb\r\n"},
    {"EmptyFile", "", ""},
    {"Utf8PassesThrough", "Caf\xc3\xa9 \xe2\x82\xac", "Caf\u00e9 \u20ac\r\n"},
};

class LoadTemplateTest : public ::testing::TestWithParam<LoadCase> {};

TEST_P(LoadTemplateTest, JoinsTheLinesWithCrLf) {
    TempFolder folder;
    folder.write("page.html", GetParam().file);
    EXPECT_EQ(LoadTemplate(folder.file("page.html")), GetParam().expected);
}

// Case names become the test names, so each must be a valid test name.
INSTANTIATE_TEST_SUITE_P(Table, LoadTemplateTest, ::testing::ValuesIn(LoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoadTemplate, AMissingTemplateRaisesNamingTheFileButNotItsFolder) {
    TempFolder folder;
    // FAIL is reached only when nothing was thrown; an exception of another type escapes the try
    // and fails the test as well.
    try {
        LoadTemplate(folder.file("site.html"));
        FAIL() << "no error";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().contains("site.html")) << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(folder.path())) << e.message().toStdString();
    }
}

// Values are applied in list order, each replacing every match: %%Name becomes "Ann %%Later"
// first, and the later %%Later pass also turns that inserted text into "done". Matching is
// case-sensitive, so %%name stays, and an empty value simply removes %%Gone.
TEST(FillTemplate, ReplacesEveryOccurrenceInOrderWithExactCase) {
    const Placeholders values = {{"%%Name", "Ann %%Later"}, {"%%Later", "done"}, {"%%Gone", ""}};
    EXPECT_EQ(FillTemplate("%%Name|%%Name|%%name|%%Gone|%%Later", values),
              QStringLiteral("Ann done|Ann done|%%name||done"));
}

// Single quotes are left as they are.
TEST(HtmlEscaped, EscapesTheFourMarkupCharacters) {
    EXPECT_EQ(HtmlEscaped("<b a=\"1\">Tom & 'Jerry'</b>"),
              QStringLiteral("&lt;b a=&quot;1&quot;&gt;Tom &amp; 'Jerry'&lt;/b&gt;"));
}

// Baseline site page values: scripts on, the full-size rather than thumbnail view, four site
// names, and site 3 named Hall.
SitePageValues siteValues() {
    SitePageValues values;
    values.scriptsOn = true;
    values.scripts = ScriptsSwitch(true);
    values.view = SnapView::of(false);
    values.siteNames = {"Gate", "Yard", "Hall", "Roof"};
    values.siteId = "3";
    values.snapName = "snapshot_3_now.jpg";
    values.current = "now";
    values.siteName = "Hall";
    values.status = "Last snapshot";
    return values;
}

// Even when built from default values, each list holds all of its page's names; the order shown is
// the order in which they are filled.
TEST(Pages, PlaceholdersComeInTheirFixedOrder) {
    EXPECT_EQ(namesOf(LogoutPlaceholders()),
              QStringList({"%%Version", "%%Lang_SessionClosed", "%%Lang_PleaseClose",
                           "%%Lang_SessionEnter1", "%%Lang_SessionEnter2"}));
    EXPECT_EQ(namesOf(IndexPlaceholders({})),
              QStringList({"%%Lang_User", "%%Lang_Disablescripts", "%%Lang_Enablescripts",
                           "%%Lang_Logout", "%%Lang_Title", "%%Lang_Label", "%%UserName",
                           "%%Version", "%%CommandScripts", "%%Lang_ControlScripts", "%%SiteName1",
                           "%%SiteName2", "%%SiteName3", "%%SiteName4"}));
    EXPECT_EQ(
        namesOf(VideoPlaceholders({})),
        QStringList({"%%Lang_Index", "%%Lang_Snapshot", "%%Lang_SeeSnaps", "%%Lang_Refresh",
                     "%%Lang_Logout", "%%Lang_Title", "%%SiteName1", "%%SiteName2", "%%SiteName3",
                     "%%SiteName4", "%%SiteId", "%%SiteName", "%%Status", "%%VideoURL"}));
    EXPECT_EQ(namesOf(SitePlaceholders(siteValues())), QStringList({"%%ScriptMode",
                                                                    "%%Lang_Disablescripts",
                                                                    "%%Lang_Enablescripts",
                                                                    "%%Lang_Index",
                                                                    "%%Lang_Snapshot",
                                                                    "%%Lang_Refresh",
                                                                    "%%Lang_PrevSnap",
                                                                    "%%Lang_NextSnap",
                                                                    "%%Lang_PrevDay",
                                                                    "%%Lang_NextDay",
                                                                    "%%Lang_Now",
                                                                    "%%Lang_SeeVideo",
                                                                    "%%Lang_Search",
                                                                    "%%Lang_Reset",
                                                                    "%%Lang_Logout",
                                                                    "%%Lang_Title",
                                                                    "%%SiteName1",
                                                                    "%%SiteName2",
                                                                    "%%SiteName3",
                                                                    "%%SiteName4",
                                                                    "%%SiteId",
                                                                    "%%Snap",
                                                                    "%%WidthSnap",
                                                                    "%%HeightSnap",
                                                                    "%%WidthMap",
                                                                    "%%Current",
                                                                    "%%SiteName",
                                                                    "%%Status",
                                                                    "%%CommandScripts",
                                                                    "%%Lang_ControlScripts",
                                                                    "%%CommandMode",
                                                                    "%%Lang_ControlMode"}));
}

// %%SiteName is a prefix of %%SiteName2, so filling it first would turn %%SiteName2 into "Hall2";
// the expected "Yard/Hall/Hall" shows that the numbered names go first.
TEST(Pages, TheSitePageShowsItsValuesWithTheNumberedNamesFirst) {
    TempFolder folder;
    folder.write("site.html", "<body%%ScriptMode>%%SiteName2/%%SiteName/%%SiteName3|%%Snap|"
                              "%%WidthSnap x %%HeightSnap, %%WidthMap|%%Lang_ControlScripts|"
                              "%%CommandMode %%Lang_ControlMode|%%Lang_PrevDay");
    // With scripts on, the body gets the onload call and the control offers to turn scripts off;
    // the full-size view is 640 by 480 with a 320-wide map and offers the thumbs mode.
    EXPECT_EQ(BuildSitePage(folder.path(), siteValues()),
              QStringLiteral("<body onload=\"wcf_setup()\">Yard/Hall/Hall|snapshot_3_now.jpg|"
                             "640 x 480, 320|Scripts Off|modethumbs Thumbs mode|Previus day\r\n"));

    SitePageValues off = siteValues();
    off.scriptsOn = false;
    off.scripts = ScriptsSwitch(false);
    // With the opposite settings there is no onload attribute, the control offers to turn scripts
    // on, and the thumbnail view halves every size to 320 by 240 with a 160-wide map.
    off.view = SnapView::of(true);
    EXPECT_EQ(BuildSitePage(folder.path(), off),
              QStringLiteral("<body>Yard/Hall/Hall|snapshot_3_now.jpg|"
                             "320 x 240, 160|Scripts On|modesnaps Snaps mode|Previus day\r\n"));
    // %%ScriptMode comes first, and with scripts on its value is the 21 characters of '
    // onload="wcf_setup()"' seen in the page above.
    EXPECT_EQ(SitePlaceholders(siteValues()).first().second.size(), 21);
}

// Values taken from the request (user name, site id and snapshot name) are escaped; site names,
// fixed texts and the video address come out as given.
TEST(Pages, ValuesFromTheRequestAreEscapedAndOthersAreNot) {
    TempFolder folder;
    folder.write("index.html", "%%UserName|%%SiteName1|%%Lang_User");
    folder.write("video.html", "%%SiteId|%%SiteName|%%VideoURL");
    folder.write("site.html", "%%SiteId|%%Snap");

    // The index values are the user name, the scripts switch and the four site names.
    EXPECT_EQ(BuildIndexPage(folder.path(),
                             {"<i>Ann</i>", ScriptsSwitch(true), {"<b>Gate</b>", "", "", ""}}),
              QStringLiteral("&lt;i&gt;Ann&lt;/i&gt;|<b>Gate</b>|User\r\n"));
    // The video values are an empty first part, the site id, the site name and the video address.
    EXPECT_EQ(
        BuildVideoPage(folder.path(), {{}, "\"1\"", "Gate & Yard", "http://192.168.1.20:6001"}),
        QStringLiteral("&quot;1&quot;|Gate & Yard|http://192.168.1.20:6001\r\n"));
    SitePageValues values = siteValues();
    values.siteId = "<x>";
    values.snapName = "snapshot_<x>_now.jpg";
    EXPECT_EQ(BuildSitePage(folder.path(), values),
              QStringLiteral("&lt;x&gt;|snapshot_&lt;x&gt;_now.jpg\r\n"));
}

TEST(Pages, TheLogoutPageFillsItsTexts) {
    TempFolder folder;
    folder.write("logout.html", "%%Version %%Lang_SessionClosed. %%Lang_PleaseClose. "
                                "%%Lang_SessionEnter1 / %%Lang_SessionEnter2");
    // Takes only the folder; the version and the texts come from the builder, in English here.
    EXPECT_EQ(BuildLogoutPage(folder.path()),
              QStringLiteral("1.10 Session ended. Please close the web browser to avoid "
                             "undesired access. To login again go to / and enter your user name "
                             "and password\r\n"));
}

// The delivered templates must carry every placeholder of their page.
TEST(DeliveredTemplates, CarryEveryPlaceholderOfTheirPage) {
    // Folder of the delivered templates, set by the build.
    const QString folder = QStringLiteral(CORVANE_HTML_SOURCE_DIR "/");
    const std::pair<const char*, Placeholders> pages[] = {
        {"logout.html", LogoutPlaceholders()},
        {"index.html", IndexPlaceholders({})},
        {"video.html", VideoPlaceholders({})},
        {"site.html", SitePlaceholders(siteValues())},
    };
    for (const auto& [file, placeholders] : pages) {
        // LoadTemplate throws for a missing file, which fails the test.
        const QString text = LoadTemplate(folder + file);
        for (const QString& name : namesOf(placeholders))
            EXPECT_TRUE(text.contains(name)) << file << " lacks " << name.toStdString();
        // Either spelling of the UTF-8 charset declaration is accepted.
        EXPECT_TRUE(text.contains("charset=\"utf-8\"") || text.contains("charset=utf-8")) << file;
    }
    // The site page's onload attribute calls wcf_setup, so the template must define it.
    EXPECT_TRUE(LoadTemplate(folder + "site.html").contains("function wcf_setup()"));
    // The two blank pictures must exist beside the templates and begin like a JPEG file.
    for (const char* picture : {"blank_now.jpg", "blank_thu.jpg"}) {
        QFile file(folder + picture);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << picture;
        EXPECT_TRUE(file.readAll().startsWith("\xff\xd8\xff")) << picture << " is no JPEG";
    }
}

} // namespace
