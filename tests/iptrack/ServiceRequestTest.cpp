#include "iptrack/ServiceRequest.h"
#include "ServiceFixture.h"
#include "core/EngineError.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace {

using Fault = SubstituteService::Fault;

class ServiceRequestTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        request = std::make_unique<ServiceRequest>(*engine, engine->UsersRequestActive);
    }

    // The reply, or "raised: " and the error's message.
    QString outcome(const QString& commandPart) {
        try {
            return request->send(commandPart);
        } catch (const EngineError& e) {
            return QStringLiteral("raised: ") + e.message();
        }
    }

    QStringList sysLines() const { return logTexts().filter(QStringLiteral("SYS: ")); }

    std::unique_ptr<ServiceRequest> request;
};

TEST_F(ServiceRequestTest, TheSevenCommandsReachTheServiceWithTheirValuesIntact) {
    const QString name = QStringLiteral("Ann Lee&key=x");
    const QString password = QStringLiteral("p&ss=w rd");

    EXPECT_EQ(ReplyUserList(outcome(GetUsersCommand())).size(), 0);
    EXPECT_TRUE(ReplyHasCode(outcome(TestUserCommand(name)), CodeTestUser));
    EXPECT_TRUE(ReplyHasCode(outcome(AddUserCommand(name, password)), CodeAddUser));
    EXPECT_FALSE(ReplyHasCode(outcome(TestUserCommand(name)), CodeTestUser));
    EXPECT_TRUE(ReplyHasCode(outcome(EditUserCommand(name, QStringLiteral("new"))), CodeEditUser));
    const QString users = outcome(GetUsersCommand());
    EXPECT_TRUE(ReplyHasCode(users, CodeGetUsers));
    EXPECT_EQ(ReplyUserList(users), (QList<QPair<QString, QString>>{{name, "new"}}));
    EXPECT_TRUE(ReplyHasCode(outcome(DelUserCommand(name)), CodeDelUser));
    EXPECT_FALSE(ReplyHasCode(outcome(DelUserCommand(name)), CodeDelUser));

    const QString ip = outcome(GetIPCommand(QStringLiteral("Key_1-abcd")));
    EXPECT_TRUE(ReplyHasCode(ip, CodeGetIP));
    EXPECT_EQ(ReplyPublicIP(ip), QStringLiteral("203.0.113.10"));
    EXPECT_TRUE(
        ReplyHasCode(outcome(UpdateIPCommand("192.168.1.5", ProgramVersion)), CodeUpdateIP));
    EXPECT_EQ(service.dnsRecord(), "203.0.113.10");
    EXPECT_EQ(service.accessKeys(), std::vector<std::string>{"Key_1-abcd"});

    // The name's "&" and "=" stayed inside its value: the service saw the password as sent
    // and the installation's own key untouched.
    const auto added = service.requests("adduser");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].params.at("name"), name.toStdString());
    EXPECT_EQ(added[0].params.at("pass"), password.toStdString());
    EXPECT_EQ(added[0].params.at("key"), CustomerKey.toStdString());
    EXPECT_EQ(added[0].params.at("license"), "acc");
    const auto updated = service.requests("updateip");
    ASSERT_EQ(updated.size(), 1u);
    EXPECT_EQ(updated[0].target, "/qelt-update.php?license=acc&customer=cus&key=k3y%20x%26key%3Dz"
                                 "&command=updateip&localip=192.168.1.5&version=1.00.043");
    EXPECT_FALSE(engine->UsersRequestActive);
}

TEST_F(ServiceRequestTest, TheLogLineShowsTheAddressWithEverySecretMasked) {
    outcome(AddUserCommand(QStringLiteral("Ann Lee&key=x"), QStringLiteral("pw1")));
    outcome(GetIPCommand(QStringLiteral("Key_1-abcd")));

    EXPECT_EQ(sysLines(), QStringList({"SYS: HTTP command: " + baseUrl() +
                                           "/qelt-update.php?license=acc&customer=cus&key=***"
                                           "&command=adduser&name=Ann%20Lee%26key%3Dx&pass=***",
                                       "SYS: HTTP command: " + baseUrl() +
                                           "/qelt-update.php?license=acc&customer=cus&key=***"
                                           "&command=getip&accesskey=***"}));
    for (const QString& line : logTexts()) {
        EXPECT_FALSE(line.contains(QStringLiteral("k3y"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("pw1"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("Key_1"))) << line.toStdString();
    }

    // Without the administrator view nothing of the request is logged.
    engine->setAdminView(false);
    const qsizetype lines = logTexts().size();
    outcome(GetUsersCommand());
    EXPECT_EQ(logTexts().size(), lines);
}

TEST_F(ServiceRequestTest, FailuresRaiseTheClientsMessageWithoutSecretsAndClearTheFlag) {
    struct Case {
        const char* name;
        Fault fault;
        bool unreachable;
        QString outcome;
    };
    const Case cases[] = {
        {"server error", Fault::Http500, false, "raised: HTTP/1.1 500 Internal Server Error"},
        {"silence", Fault::Silent, false,
         "raised: Time-out: the update service did not answer within 0.3 s"},
        {"redirect", Fault::Redirect, false, ""},
        {"no success code", Fault::NoCode, false, "400 :: Request refused"},
        {"unreachable", Fault::None, true, "raised: Connection refused"},
    };
    request->setTimeout(300);
    for (const Case& c : cases) {
        service.setFault("*", c.fault);
        if (c.unreachable)
            service.stop();
        bool inFlightMeanwhile = false;
        QTimer::singleShot(0, [&] { inFlightMeanwhile = engine->UsersRequestActive; });

        EXPECT_EQ(outcome(AddUserCommand(QStringLiteral("ann"), QStringLiteral("pw1"))), c.outcome)
            << c.name;
        EXPECT_TRUE(inFlightMeanwhile || c.unreachable) << c.name;
        EXPECT_FALSE(engine->UsersRequestActive) << c.name;
        service.clearFaults();
    }
}

TEST_F(ServiceRequestTest, ACutOffRequestRaisesAtOnce) {
    service.setFault("getusers", Fault::Silent);
    QTimer::singleShot(50, engine.get(), [this] { emit engine->requestsCutOff(); });

    EXPECT_EQ(outcome(GetUsersCommand()),
              QStringLiteral("raised: The request to the update service was cut off"));
    EXPECT_FALSE(engine->UsersRequestActive);
    // The cut-off ends only the request in flight; the next one goes out as usual.
    service.clearFaults();
    EXPECT_TRUE(ReplyHasCode(outcome(GetUsersCommand()), CodeGetUsers));
}

TEST_F(ServiceRequestTest, AnAddressOtherThanHttpOrHttpsIsRefusedBeforeAnythingIsSent) {
    const QString addresses[] = {"file:///etc/passwd", "ftp://127.0.0.1", "127.0.0.1:80", "",
                                 "http://"};
    for (const QString& address : addresses) {
        engine->settings().ipServer = address;
        const QString result = outcome(GetUsersCommand());
        EXPECT_TRUE(result.startsWith(QStringLiteral("raised: The update service address")))
            << result.toStdString();
        EXPECT_TRUE(result.contains(QStringLiteral("IPServer"))) << result.toStdString();
        EXPECT_FALSE(result.contains(QStringLiteral("k3y"))) << result.toStdString();
    }
    EXPECT_TRUE(service.requests().empty());
    EXPECT_FALSE(engine->UsersRequestActive);
}

// A self-signed certificate for 127.0.0.1, valid 2000 to 2999.
const QByteArray TestCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBTjCB9qADAgECAhQFwCvMHRK3MAHQP+czNfkLdGA7HjAKBggqhkjOPQQDAjAU
MRIwEAYDVQQDDAkxMjcuMC4wLjEwIBcNMDAwMTAxMDAwMDAwWhgPMjk5OTEyMzEw
MDAwMDBaMBQxEjAQBgNVBAMMCTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49
AwEHA0IABKtMjA9PFF3OhWRh2GEN7/J+7zy6Tr1WGcCcOTU+HFUHVLbQdfxhmrEc
HOkvAj2Z9TlFixucG2qknOddX8PISMGjJDAiMA8GA1UdEQQIMAaHBH8AAAEwDwYD
VR0TAQH/BAUwAwEB/zAKBggqhkjOPQQDAgNHADBEAiAzSSHJRjgL5AUepA/Ga4ss
fcE+j+jtlvdMchlQwoX/HwIgYPuAzXl/sAW+GsYed3hPlhtFSbuRgBC7OuuLiZOE
eRc=
-----END CERTIFICATE-----
)";
const QByteArray TestKey = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgz/ZEIZ2JWPkwbjcz
jQtwvMmc5S084W1wkbJIvI9jPVShRANCAASrTIwPTxRdzoVkYdhhDe/yfu88uk69
VhnAnDk1PhxVB1S20HX8YZqxHBzpLwI9mfU5RYsbnBtqpJznXV/DyEjB
-----END PRIVATE KEY-----
)";

TEST_F(ServiceRequestTest, HttpsWorksWithATrustedCertificateAndRefusesAnUntrustedOne) {
    ASSERT_TRUE(QSslSocket::supportsSsl()) << "no TLS backend for Qt Network";
    folder.write(QStringLiteral("cert.pem"), TestCertificate);
    folder.write(QStringLiteral("key.pem"), TestKey);
    SubstituteService::Options options;
    options.certFile = folder.file(QStringLiteral("cert.pem")).toStdString();
    options.keyFile = folder.file(QStringLiteral("key.pem")).toStdString();
    SubstituteService secure(options);
    secure.start();
    engine->settings().ipServer = QString::fromStdString(secure.baseUrl());
    ASSERT_TRUE(engine->settings().ipServer.startsWith(QStringLiteral("https://")));

    const QString untrusted = outcome(GetIPCommand(QStringLiteral("Key_1-abcd")));
    EXPECT_TRUE(untrusted.startsWith(QStringLiteral("raised: SSL"))) << untrusted.toStdString();
    EXPECT_TRUE(secure.requests().empty());

    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    trusting.addCaCertificates(QSslCertificate::fromData(TestCertificate));
    QSslConfiguration::setDefaultConfiguration(trusting);
    const QString reply = outcome(GetIPCommand(QStringLiteral("Key_1-abcd")));
    QSslConfiguration::setDefaultConfiguration(original);

    EXPECT_EQ(ReplyPublicIP(reply), QStringLiteral("203.0.113.10")) << reply.toStdString();
    EXPECT_EQ(secure.accessKeys(), std::vector<std::string>{"Key_1-abcd"});
}

} // namespace
