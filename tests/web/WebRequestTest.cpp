/*
 * Checks the request helpers. ParseWebRequest turns a RawRequest's target, headers and body into
 * the decoded document path, the parameters, the session cookies and any Basic credentials.
 * MaskedHead hides secrets in a raw request head before it is logged, and WantsKeepAlive reads a
 * Connection header. PathInsideFolder maps a decoded document onto a file inside the served
 * folder, or refuses it. Each table row runs as a test named after its case, and PrintTo keeps
 * failure output to that name.
 */
#include "web/WebRequest.h"
#include "TempFolder.h"
#include "web/SafePath.h"

#include <gtest/gtest.h>

namespace {

// The content type under which a body is read as parameters.
const QByteArray FormType = "application/x-www-form-urlencoded";

struct ParamCase {
    const char* name;
    // The raw request target, with path and query still percent-encoded.
    QByteArray target;
    HeaderList headers;
    QByteArray body;
    // The expected decoded path, without the query.
    QString document;
    QString param; // asked for with this name
    bool present;
    QString value;
};

void PrintTo(const ParamCase& c, std::ostream* os) {
    *os << c.name;
}

// Parameter names match ignoring case, including in encoded form, and the first occurrence wins.
// Form-body parameters come before the query's, so a name found in both takes the body's value.
// Only a form content type, matched ignoring case and any "; charset", makes the body count. The
// path is percent-decoded without turning '+' into a blank. Decoded dots are left for
// PathInsideFolder to refuse, and escapes that are incomplete or not hex stay as written.
const ParamCase ParamCases[] = {
    {"QueryValue", "/index.html?user=Ann&local=1", {}, "", "/index.html", "user", true, "Ann"},
    {"NamesIgnoreCaseAndTheFirstCounts", "/?USER=Ann&user=Bob", {}, "", "/", "User", true, "Ann"},
    {"ValuesAreKeptExactly",
     "/?command=DisableScripts",
     {},
     "",
     "/",
     "command",
     true,
     "DisableScripts"},
    {"PercentAndPlusDecoded", "/?user=Ann+Lee%26Co%3D", {}, "", "/", "user", true, "Ann Lee&Co="},
    {"EncodedNameMatches", "/?%75ser=Ann", {}, "", "/", "user", true, "Ann"},
    {"EmptyValueIsPresent", "/?user=&x=1", {}, "", "/", "user", true, ""},
    {"NameWithoutEqualsIsPresent", "/?user", {}, "", "/", "user", true, ""},
    {"MissingParameter", "/?users=Ann", {}, "", "/", "user", false, ""},
    {"FormBodyComesBeforeTheQuery",
     "/site.html?user=Query",
     {{"Content-Type", FormType}},
     "user=Body",
     "/site.html",
     "user",
     true,
     "Body"},
    {"FormTypeWithCharsetAndCase",
     "/",
     {{"content-type", "Application/X-WWW-Form-Urlencoded; charset=UTF-8"}},
     "accesskey=K1",
     "/",
     "accesskey",
     true,
     "K1"},
    {"OtherBodiesAreNoParameters",
     "/",
     {{"Content-Type", "text/plain"}},
     "user=Body",
     "/",
     "user",
     false,
     ""},
    {"PathDecodedWithoutPlus", "/a+b%20c.html?x=1", {}, "", "/a+b c.html", "x", true, "1"},
    {"EncodedDotsDecoded", "/%2e%2e/secret.txt", {}, "", "/../secret.txt", "x", false, ""},
    {"MalformedEscapesStay", "/100%25%zz%4", {}, "", "/100%%zz%4", "x", false, ""},
};

class ParseWebRequestTest : public ::testing::TestWithParam<ParamCase> {};

TEST_P(ParseWebRequestTest, TakesDocumentAndParameters) {
    const ParamCase& c = GetParam();
    RawRequest raw;
    raw.target = c.target;
    raw.headers = c.headers;
    raw.body = c.body;
    const WebRequest request = ParseWebRequest(raw);
    EXPECT_EQ(request.document, c.document);
    // Asking with a name in another case, such as "User", shows that params itself matches names
    // ignoring case.
    EXPECT_EQ(request.params.contains(c.param), c.present);
    EXPECT_EQ(request.params.value(c.param), c.value);
}

INSTANTIATE_TEST_SUITE_P(Table, ParseWebRequestTest, ::testing::ValuesIn(ParamCases),
                         [](const auto& info) { return std::string(info.param.name); });

// %00 becomes a NUL character inside the document, and PathInsideFolder refuses such a path.
TEST(ParseWebRequest, AnEncodedNulStaysInTheDocument) {
    RawRequest raw;
    raw.target = "/index.html%00.css";
    EXPECT_EQ(ParseWebRequest(raw).document, QString("/index.html") + QChar(0) + ".css");
}

// Cookies come from every Cookie header, whatever the case of the header name. Only cookies named
// exactly IDHTTPSESSIONID count, so the lower-case one is skipped. Blanks around '=' are allowed,
// and the values keep the order in which they were sent.
TEST(ParseWebRequest, SessionCookiesInTheOrderSent) {
    RawRequest raw;
    raw.target = "/";
    raw.headers = {{"Cookie", "a=1; IDHTTPSESSIONID=First;IDHTTPSESSIONID = Second"},
                   {"Host", "x"},
                   {"cookie", "idhttpsessionid=other; IDHTTPSESSIONID=Third"}};
    EXPECT_EQ(ParseWebRequest(raw).sessionCookies, QStringList({"First", "Second", "Third"}));
}

struct BasicCase {
    const char* name;
    QByteArray header;
    bool present;
    QString user;
    QString password;
};

void PrintTo(const BasicCase& c, std::ostream* os) {
    *os << c.name;
}

// The decoded text splits at its first colon, so a password may contain colons. The scheme matches
// in any case, and the text is read as UTF-8. A missing colon, text that is not base64, or another
// scheme leaves basic empty.
const BasicCase BasicCases[] = {
    {"UserAndPassword", "Basic " + QByteArray("Aladdin:open sesame").toBase64(), true, "Aladdin",
     "open sesame"},
    {"SchemeInAnyCase", "basic " + QByteArray("a:b:c").toBase64(), true, "a", "b:c"},
    {"EmptyNameAndPassword", "Basic " + QByteArray(":").toBase64(), true, "", ""},
    {"Utf8Name", "Basic " + QByteArray("J\xc3\xbcrgen:pw").toBase64(), true, "J\u00fcrgen", "pw"},
    {"NoColon", "Basic " + QByteArray("Aladdin").toBase64(), false, "", ""},
    {"NotBase64", "Basic !!!", false, "", ""},
    {"OtherScheme", "Bearer abc", false, "", ""},
};

class BasicCredentialsTest : public ::testing::TestWithParam<BasicCase> {};

TEST_P(BasicCredentialsTest, ComeFromTheAuthorizationHeader) {
    const BasicCase& c = GetParam();
    RawRequest raw;
    raw.target = "/";
    raw.headers = {{"Authorization", c.header}};
    const WebRequest request = ParseWebRequest(raw);
    // ASSERT ends the test before basic is dereferenced when it is absent.
    ASSERT_EQ(request.basic.has_value(), c.present);
    if (c.present) {
        EXPECT_EQ(request.basic->user, c.user);
        EXPECT_EQ(request.basic->password, c.password);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BasicCredentialsTest, ::testing::ValuesIn(BasicCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct MaskCase {
    const char* name;
    QByteArray head;
    QString logged;
};

void PrintTo(const MaskCase& c, std::ostream* os) {
    *os << c.name;
}

// Values of accesskey parameters and of Authorization headers become "***". Names match ignoring
// case and in percent-encoded form, but only as whole names, so xaccesskey, accesskeys and
// X-Authorization stay. The logged text stops after the last header line, without the blank line,
// and a masked header gets one blank after its colon.
const MaskCase MaskCases[] = {
    {"KeyAndAuthorizationMasked",
     "GET /index.html?accesskey=K1x2y3z4w5&user=Ann HTTP/1.1\r\nHost: pc\r\n"
     "Authorization: Basic QWxhZGRpbjpvcGVu\r\n\r\n",
     "GET /index.html?accesskey=***&user=Ann HTTP/1.1\r\nHost: pc\r\nAuthorization: ***\r\n"},
    {"NamesInAnyCaseOrEncoding",
     "GET /?user=Ann&AccessKey=a&%61ccesskey=b HTTP/1.1\r\nauthorization:Basic x\r\n\r\n",
     "GET /?user=Ann&AccessKey=***&%61ccesskey=*** HTTP/1.1\r\nauthorization: ***\r\n"},
    {"OtherNamesStay", "GET /?xaccesskey=a&accesskeys=b HTTP/1.1\r\nX-Authorization: c\r\n\r\n",
     "GET /?xaccesskey=a&accesskeys=b HTTP/1.1\r\nX-Authorization: c\r\n"},
    {"NoQuery", "GET /site.html HTTP/1.0\r\n\r\n", "GET /site.html HTTP/1.0\r\n"},
};

class MaskedHeadTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskedHeadTest, HidesSecretsOfTheRawHead) {
    EXPECT_EQ(MaskedHead(GetParam().head), GetParam().logged);
}

INSTANTIATE_TEST_SUITE_P(Table, MaskedHeadTest, ::testing::ValuesIn(MaskCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whole comma-separated tokens count, in any case. An empty header, or a longer word that merely
// begins with keep-alive, does not.
TEST(WantsKeepAlive, OnlyAnExplicitKeepAliveInAnyCase) {
    EXPECT_TRUE(WantsKeepAlive("keep-alive"));
    EXPECT_TRUE(WantsKeepAlive("Keep-Alive"));
    EXPECT_TRUE(WantsKeepAlive("Upgrade, KEEP-ALIVE"));
    EXPECT_FALSE(WantsKeepAlive(""));
    EXPECT_FALSE(WantsKeepAlive("close"));
    EXPECT_FALSE(WantsKeepAlive("keep-alive-not"));
}

struct PathCase {
    const char* name;
    QString relative;
    QString inside; // empty: refused
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.name;
}

// Backslashes also separate segments, leading slashes and "." segments drop out, and dots inside a
// name are accepted. Refused are ".." and "..." segments, also with a trailing blank, drive names,
// colons as in stream names, a NUL, device names even with an extension or inside a subfolder, and
// the folder itself.
const PathCase PathCases[] = {
    {"PlainFile", "/style.css", "style.css"},
    {"Subfolder", "/img/logo.png", "img/logo.png"},
    {"BackslashSeparates", "\\img\\logo.png", "img/logo.png"},
    {"DoubleSlashStaysInside", "//etc/passwd", "etc/passwd"},
    {"DotSegmentSkipped", "/./style.css", "style.css"},
    {"DotsInsideANameAreFine", "/a..b.css", "a..b.css"},
    {"ParentSegment", "/../secret.txt", ""},
    {"ParentAfterASubfolder", "/img/../../secret.txt", ""},
    {"ParentWithBackslashes", "\\..\\secret.txt", ""},
    {"ThreeDots", "/.../secret.txt", ""},
    {"ParentWithTrailingBlank", "/.. /secret.txt", ""},
    {"DriveName", "/C:/Windows/win.ini", ""},
    {"DriveRelative", "/c:secret.txt", ""},
    {"StreamName", "/style.css::$DATA", ""},
    {"Nul", QString("/style.css") + QChar(0) + ".png", ""},
    {"DeviceName", "/CON", ""},
    {"DeviceNameWithExtension", "/img/nul.txt", ""},
    {"FolderItself", "/", ""},
};

class PathInsideFolderTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathInsideFolderTest, NeverLeadsOutOfTheFolder) {
    const PathCase& c = GetParam();
    const QString folder = QStringLiteral("/srv/app/HTML/");
    // An accepted path is the folder with the normalised relative path appended.
    EXPECT_EQ(PathInsideFolder(folder, c.relative),
              c.inside.isEmpty() ? QString() : folder + c.inside);
}

INSTANTIATE_TEST_SUITE_P(Table, PathInsideFolderTest, ::testing::ValuesIn(PathCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
