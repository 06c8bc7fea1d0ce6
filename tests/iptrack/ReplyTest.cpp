#include "TempFolder.h"
#include "core/ServiceAccount.h"
#include "iptrack/IPCheckout.h"
#include "iptrack/ServiceRequest.h"

#include <gtest/gtest.h>

namespace {

TEST(ReplyReaders, ReplyHasCodeLooksForTheCodeAnywhere) {
    struct Case {
        QString reply;
        QString code;
        bool found;
    };
    const Case cases[] = {
        {"201 :: <PublicIP>1.2.3.4</PublicIP>", CodeGetIP, true},
        {"Answer: 302 :: again", CodeGetIPAgain, true},
        {"201 : one colon", CodeGetIP, false},
        {"202 :: updated", CodeGetIP, false},
        {"", CodeGetIP, false},
        {"207 :: name free", CodeTestUser, true},
        {"207 : name free", CodeTestUser, true},
        {"207; name taken", CodeTestUser, false},
        {"207:: no blank", CodeTestUser, false},
        {"1207 :: digits before", CodeTestUser, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplyHasCode(c.reply, c.code), c.found) << c.reply.toStdString();
}

TEST(ReplyReaders, ReplyPublicIPTakesTheFirstFieldAsItStands) {
    struct Case {
        QString reply;
        std::optional<QString> address;
    };
    const Case cases[] = {
        {TrimmedReply("  \t201 :: <PublicIP>203.0.113.7</PublicIP>\r\n"), "203.0.113.7"},
        {"<PublicIP> 1.2.3.4 </PublicIP>", " 1.2.3.4 "},
        {"<PublicIP>a&amp;b</PublicIP>", "a&amp;b"},
        {"<PublicIP>1.1.1.1</PublicIP><PublicIP>2.2.2.2</PublicIP>", "1.1.1.1"},
        {"<PublicIP></PublicIP>", std::nullopt},
        {"</PublicIP>1.2.3.4<PublicIP>", std::nullopt},
        {"201 :: <PublicIP>1.2.3.4", std::nullopt},
        {"201 :: 1.2.3.4</PublicIP>", std::nullopt},
        {"201 ::", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplyPublicIP(c.reply), c.address) << c.reply.toStdString();
}

TEST(ReplyReaders, ReplyUserListReadsCompleteEntriesInOrder) {
    using Users = QList<QPair<QString, QString>>;
    struct Case {
        QString reply;
        Users users;
    };
    const Case cases[] = {
        {"203 ::", {}},
        {"203 :: <Name>ann</Name><Pass>a1</Pass> <Name>bob</Name><Pass>b2</Pass>\r\n"
         "<Name>cy</Name><Pass>c3</Pass>",
         {{"ann", "a1"}, {"bob", "b2"}, {"cy", "c3"}}},
        {"<Name>ann</Name><Pass>a1</Pass><Name>bob</Name><Pass>b2", {{"ann", "a1"}}},
        {"<Name>ann</Name><Pass></Pass>", {{"ann", ""}}},
        {"<Name>ann</Name></Pass><Pass>", {{"ann", ""}}},
        {"<Name>a b&amp;</Name><Pass> x </Pass>", {{"a b&amp;", " x "}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplyUserList(c.reply), c.users) << c.reply.toStdString();
}

TEST(ReplyReaders, TrimmedReplyDropsOnlyControlCharactersAndBlanksAtTheEnds) {
    EXPECT_EQ(TrimmedReply(QString::fromUtf8("\0\x01\x1f 201 ::  x \r\n\0", 17)),
              QStringLiteral("201 ::  x"));
    EXPECT_EQ(TrimmedReply(QStringLiteral("\u00a0201 ::\x7f")), QStringLiteral("\u00a0201 ::\x7f"));
    EXPECT_EQ(TrimmedReply(QStringLiteral(" \r\n ")), QString());
}

TEST(RequestText, ValuesArePercentEncodedAndTheCommandPartsKeepTheirOrder) {
    struct Case {
        QString built;
        QString expected;
    };
    ServiceAccount account;
    account.accountId = QStringLiteral("acc 1");
    account.customerId = QStringLiteral("c/2");
    account.customerKey = QStringLiteral("k&key=x");
    const Case cases[] = {
        {EncodedValue("azAZ09-._~"), "azAZ09-._~"},
        {EncodedValue("Ann Lee"), "Ann%20Lee"},
        {EncodedValue("a&b=c+d/e?f#g%h"), "a%26b%3Dc%2Bd%2Fe%3Ff%23g%25h"},
        {ServiceQueryPrefix(account),
         "/qelt-update.php?license=acc%201&customer=c%2F2&key=k%26key%3Dx"},
        {GetIPCommand("Key_123-ab"), "&command=getip&accesskey=Key_123-ab"},
        {UpdateIPCommand("192.168.1.5", "1.00.043"),
         "&command=updateip&localip=192.168.1.5&version=1.00.043"},
        {GetUsersCommand(), "&command=getusers"},
        {TestUserCommand("Ann Lee"), "&command=testuser&name=Ann%20Lee"},
        {AddUserCommand("a&pass=b", "p w"), "&command=adduser&name=a%26pass%3Db&pass=p%20w"},
        {EditUserCommand("ann", "n&ew"), "&command=edituser&name=ann&pass=n%26ew"},
        {DelUserCommand("ann"), "&command=deluser&name=ann"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.built, c.expected);
}

TEST(RequestText, MaskingHidesTheValuesOfKeyAccesskeyAndPassOnly) {
    struct Case {
        QString url;
        QString masked;
    };
    const Case cases[] = {
        {"http://h/qelt-update.php?license=a&customer=c&key=s%20x&command=getip&accesskey=K1",
         "http://h/qelt-update.php?license=a&customer=c&key=***&command=getip&accesskey=***"},
        {"http://h/q?license=a&key=k&command=adduser&name=Ann%20Lee%26key%3Dx&pass=p%26w",
         "http://h/q?license=a&key=***&command=adduser&name=Ann%20Lee%26key%3Dx&pass=***"},
        {"http://h/q?keys=1&passkey=2&name=key&key=",
         "http://h/q?keys=1&passkey=2&name=key&key=***"},
        {"http://h/qelt-update.php", "http://h/qelt-update.php"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskedServiceUrl(c.url), c.masked);
}

TEST(RequestText, OneLogLineKeepsATextOnOneLine) {
    EXPECT_EQ(OneLogLine(QStringLiteral("Host down\r\nretry later")),
              QStringLiteral("Host down: retry later"));
    EXPECT_EQ(OneLogLine(QStringLiteral("a\r\n\r\nb\nc\rd")), QStringLiteral("a: : b c d"));
}

TEST(RequestText, OnlyAPlainDottedAddressCountsAsAPublicIP) {
    const QString valid[] = {"203.0.113.10", "0.0.0.0", "255.255.255.255"};
    const QString invalid[] = {"",         "256.1.1.1",   "1.2.3",     "127.1",
                               "01.2.3.4", " 1.2.3.4",    "1.2.3.4 ",  "1.2.3.4\r\nLOG: x",
                               "::1",      "example.org", "<b>1.2.3.4"};
    for (const QString& address : valid)
        EXPECT_TRUE(IsDottedIPv4(address)) << address.toStdString();
    for (const QString& address : invalid)
        EXPECT_FALSE(IsDottedIPv4(address)) << address.toStdString();
}

} // namespace
