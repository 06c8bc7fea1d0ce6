#include "iptrack/IPCheckout.h"
#include "ServiceFixture.h"

#include <QSignalSpy>
#include <QTimer>
#include <set>

namespace {

using Fault = SubstituteService::Fault;

constexpr int Status(IPStatus status) {
    return static_cast<int>(status);
}

const QString Address = QStringLiteral("203.0.113.10");

class IPCheckoutTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        // Distinct periods tell the outcomes apart.
        engine->settings().ipCheckRetryPeriod = 16000;
        engine->settings().ipCheckExceptionPeriod = 17000;
        checkout = std::make_unique<IPCheckout>(*engine, [] {
            return QDateTime({2024, 12, 13}, {21, 45, 10});
        });
        watch(&IPCheckout::lastIPCheckShown, "check");
        watch(&IPCheckout::lastIPUpdateShown, "update");
        watch(&IPCheckout::lastIPErrorShown, "error");
        watch(&IPCheckout::lastIPExceptionShown, "exception");
        QObject::connect(checkout.get(), &IPCheckout::ipStatusShown,
                         [this](int number) { statuses.push_back(number); });
        QObject::connect(checkout.get(), &IPCheckout::publicIPShown,
                         [this](const QString& text) { panel = text; });
    }

    void watch(void (IPCheckout::*signal)(const QDateTime&), const std::string& row) {
        QObject::connect(checkout.get(), signal,
                         [this, row](const QDateTime&) { timeRows.insert(row); });
    }

    // One checkout; returns the log lines it wrote, without the request lines whose port varies.
    QStringList checkoutLines() {
        statuses.clear();
        timeRows.clear();
        const qsizetype before = logTexts().size();
        checkout->CheckoutIP();
        QStringList lines = logTexts().mid(before);
        lines.removeIf([](const QString& line) { return line.startsWith("SYS: HTTP command: "); });
        return lines;
    }

    std::unique_ptr<IPCheckout> checkout;
    std::vector<int> statuses;
    std::set<std::string> timeRows;
    QString panel;
};

struct OutcomeCase {
    const char* name;
    bool addressKnown;    // an earlier checkout stored the service's address
    std::string publicIP; // what the service reports now
    std::string faultyCommand;
    Fault fault;
    QStringList lines; // after "Checking IP ..."
    IPStatus status;
    int period;
    std::set<std::string> timeRows;
    size_t updates; // updateip requests of this checkout
};

void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

const QString Next = QStringLiteral("LOG: Next checkout in %1 ms");

const OutcomeCase OutcomeCases[] = {
    {"FirstCheckoutUpdatesTheRecord",
     false,
     "203.0.113.10",
     "",
     Fault::None,
     {"LOG: Public IP is 203.0.113.10", "LOG: Updating public IP ...",
      "LOG: Public IP updated to 203.0.113.10", Next.arg(300000), "LOG: "},
     IPStatus::UPDATED,
     300000,
     {"check", "update"},
     1},
    {"SameAddressSendsNoUpdate",
     true,
     "203.0.113.10",
     "",
     Fault::None,
     {"LOG: Public IP 203.0.113.10 remains unchanged", Next.arg(120000), "LOG: "},
     IPStatus::UPDATED,
     120000,
     {"check"},
     0},
    {"ChangedAddressIsUpdated",
     true,
     "203.0.113.20",
     "",
     Fault::None,
     {"LOG: Public IP has changed to 203.0.113.20", "LOG: Updating public IP ...",
      "LOG: Public IP updated to 203.0.113.20", Next.arg(300000), "LOG: "},
     IPStatus::UPDATED,
     300000,
     {"check", "update"},
     1},
    {"GetIPWithoutSuccessCode",
     false,
     "203.0.113.10",
     "getip",
     Fault::NoCode,
     {"LOG: Error when querying public IP", Next.arg(16000), "LOG: "},
     IPStatus::ERROR,
     16000,
     {"check", "error"},
     0},
    {"GetIPWithoutAddress",
     false,
     "203.0.113.10",
     "getip",
     Fault::BadIP,
     {"LOG: Public IP not valid", Next.arg(16000), "LOG: "},
     IPStatus::ERROR,
     16000,
     {"check", "error"},
     0},
    {"GetIPWithAnAddressThatIsNoAddress",
     false,
     "203.0.113.10\r\nLOG: forged",
     "",
     Fault::None,
     {"LOG: Public IP not valid", Next.arg(16000), "LOG: "},
     IPStatus::ERROR,
     16000,
     {"check", "error"},
     0},
    {"GetIPRedirected",
     false,
     "203.0.113.10",
     "getip",
     Fault::Redirect,
     {"LOG: Error when querying public IP", Next.arg(16000), "LOG: "},
     IPStatus::ERROR,
     16000,
     {"check", "error"},
     0},
    {"GetIPServerError",
     false,
     "203.0.113.10",
     "getip",
     Fault::Http500,
     {"ERR: Exception raised when checking IP: HTTP/1.1 500 Internal Server Error", Next.arg(17000),
      "LOG: "},
     IPStatus::EXCEPTION,
     17000,
     {"check", "exception"},
     0},
    {"ServiceUnreachable",
     false,
     "203.0.113.10",
     "unreachable",
     Fault::None,
     {"ERR: Exception raised when checking IP: Connection refused", Next.arg(17000), "LOG: "},
     IPStatus::EXCEPTION,
     17000,
     {"check", "exception"},
     0},
    {"UpdateWithoutSuccessCode",
     false,
     "203.0.113.10",
     "updateip",
     Fault::NoCode,
     {"LOG: Public IP is 203.0.113.10", "LOG: Updating public IP ...",
      "LOG: Error when updating public IP", "SYS: Result: 400 :: Request refused", Next.arg(16000),
      "LOG: "},
     IPStatus::ERROR,
     16000,
     {"check", "error"},
     1},
    {"UpdateAnswersAnotherAddress",
     false,
     "203.0.113.10",
     "updateip",
     Fault::OtherIP,
     {"LOG: Public IP is 203.0.113.10", "LOG: Updating public IP ...",
      "LOG: Error when updating public IP", Next.arg(16000), "LOG: "},
     IPStatus::ERROR,
     16000,
     {"check", "error"},
     1},
    {"UpdateWithoutAddress",
     false,
     "203.0.113.10",
     "updateip",
     Fault::BadIP,
     {"LOG: Public IP is 203.0.113.10", "LOG: Updating public IP ...",
      "LOG: Error when updating public IP", Next.arg(16000), "LOG: "},
     IPStatus::ERROR,
     16000,
     {"check", "error"},
     1},
    {"UpdateRedirected",
     false,
     "203.0.113.10",
     "updateip",
     Fault::Redirect,
     {"LOG: Public IP is 203.0.113.10", "LOG: Updating public IP ...",
      "LOG: Error when updating public IP", "SYS: Result: ", Next.arg(16000), "LOG: "},
     IPStatus::ERROR,
     16000,
     {"check", "error"},
     1},
    {"UpdateServerError",
     false,
     "203.0.113.10",
     "updateip",
     Fault::Http500,
     {"LOG: Public IP is 203.0.113.10", "LOG: Updating public IP ...",
      "ERR: Exception raised when updating 'A' record: HTTP/1.1 500 Internal Server Error",
      Next.arg(17000), "LOG: "},
     IPStatus::EXCEPTION,
     17000,
     {"check", "exception"},
     1},
};

class CheckoutOutcome : public IPCheckoutTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(CheckoutOutcome, LogsShowsAndWaitsAsTheOutcomeSays) {
    const OutcomeCase& c = GetParam();
    if (c.addressKnown)
        checkoutLines();
    service.setPublicIP(c.publicIP);
    if (c.faultyCommand == "unreachable")
        service.stop();
    else if (!c.faultyCommand.empty())
        service.setFault(c.faultyCommand, c.fault);
    const size_t updatesBefore = service.requests("updateip").size();

    EXPECT_EQ(checkoutLines(), QStringList({"LOG: Checking IP ..."}) + c.lines);
    EXPECT_EQ(statuses, std::vector<int>{Status(c.status)});
    EXPECT_EQ(checkout->ipStatus(), Status(c.status));
    EXPECT_EQ(timeRows, c.timeRows);
    EXPECT_TRUE(engine->timerCheckoutIP().isActive());
    EXPECT_EQ(engine->timerCheckoutIP().interval(), c.period);
    EXPECT_EQ(service.requests("updateip").size() - updatesBefore, c.updates);
    EXPECT_FALSE(engine->IPRequestActive);
    EXPECT_FALSE(checkout->inProgress());
}

INSTANTIATE_TEST_SUITE_P(Table, CheckoutOutcome, ::testing::ValuesIn(OutcomeCases),
                         [](const ::testing::TestParamInfo<OutcomeCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(IPCheckoutTest, EachCheckoutRenewsBothKeysAndHandsTheCurrentOneToTheService) {
    const QString before = engine->accessKeys().current();
    checkoutLines();
    const QString current = engine->accessKeys().current();
    EXPECT_EQ(engine->accessKeys().previous(), before);
    EXPECT_NE(current, before);
    EXPECT_EQ(current.size(), 10);
    EXPECT_EQ(service.accessKeys(), std::vector<std::string>{current.toStdString()});
    EXPECT_EQ(engine->accessKeys().publicIP(), Address);
    EXPECT_EQ(panel, Address);
    EXPECT_EQ(service.dnsRecord(), Address.toStdString());
}

TEST_F(IPCheckoutTest, AFailedUpdateIsNotRepeatedWhileTheAddressStaysTheSame) {
    service.setFault("updateip", Fault::OtherIP);
    checkoutLines();
    EXPECT_EQ(checkout->ipStatus(), Status(IPStatus::ERROR));
    EXPECT_EQ(engine->accessKeys().publicIP(), Address);

    service.clearFaults();
    EXPECT_EQ(checkoutLines(),
              QStringList({"LOG: Checking IP ...", "LOG: Public IP 203.0.113.10 remains unchanged",
                           Next.arg(120000), "LOG: "}));
    EXPECT_EQ(checkout->ipStatus(), Status(IPStatus::UPDATED));
    EXPECT_EQ(service.requests("updateip").size(), 1u);
    EXPECT_EQ(timeRows, (std::set<std::string>{"check"}));
}

TEST_F(IPCheckoutTest, ASilentServiceEndsInAnExceptionAfterTheTimeOutWhileTimersKeepRunning) {
    checkout->request().setTimeout(300);
    service.setFault("getip", Fault::Silent);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);

    EXPECT_EQ(checkoutLines(),
              QStringList({"LOG: Checking IP ...",
                           "ERR: Exception raised when checking IP: Time-out: the update service "
                           "did not answer within 0.3 s",
                           Next.arg(17000), "LOG: "}));
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(checkout->ipStatus(), Status(IPStatus::EXCEPTION));
    EXPECT_EQ(engine->timerCheckoutIP().interval(), 17000);
    service.clearFaults();
}

TEST_F(IPCheckoutTest, ShutdownDuringARequestEndsTheCheckoutQuietly) {
    service.setFault("getip", Fault::Silent);
    QTimer::singleShot(50, engine.get(), [this] { engine->shutdown(QPoint(1, 2), 1033); });

    const QStringList lines = checkoutLines();
    EXPECT_EQ(lines.first(), QStringLiteral("LOG: Checking IP ..."));
    EXPECT_EQ(lines.mid(1), QStringList({"LOG: " + QString(47, '='), "LOG: Closing application",
                                         "LOG: " + QString(47, '='), "LOG: "}));
    EXPECT_TRUE(statuses.empty());
    EXPECT_FALSE(engine->timerCheckoutIP().isActive());
    EXPECT_FALSE(engine->IPRequestActive);
    EXPECT_FALSE(checkout->inProgress());
}

TEST_F(IPCheckoutTest, CheckNowDuringACheckoutStartsNothing) {
    service.setFault("getip", Fault::Silent);
    bool stillWaiting = false;
    QTimer::singleShot(50, [&] {
        checkout->CheckoutIP();
        checkout->CheckoutIP();
        stillWaiting = engine->IPRequestActive;
        service.clearFaults();
    });

    const QStringList lines = checkoutLines();
    EXPECT_TRUE(stillWaiting);
    EXPECT_EQ(lines.count(QStringLiteral("LOG: Checking IP ...")), 1);
    EXPECT_EQ(service.requests("getip").size(), 1u);
    EXPECT_EQ(statuses, std::vector<int>{Status(IPStatus::UPDATED)});
}

TEST_F(IPCheckoutTest, TheTimerStartsTheNextCheckout) {
    QSignalSpy shown(checkout.get(), &IPCheckout::ipStatusShown);
    engine->timerCheckoutIP().start(10);
    ASSERT_TRUE(shown.wait(10000));
    EXPECT_EQ(service.requests("getip").size(), 1u);
    EXPECT_EQ(engine->timerCheckoutIP().interval(), 300000);
}

TEST_F(IPCheckoutTest, StartUpChecksAtOnceAndSwitchingTheCheckOffAndOnShowsUnknownThenChecks) {
    const qsizetype before = logTexts().size();
    engine->startUpApply();
    QStringList lines = logTexts().mid(before);
    lines.removeIf([](const QString& line) { return line.startsWith("SYS: "); });
    EXPECT_EQ(lines,
              QStringList({"LOG: Checking IP ...", "LOG: Public IP is 203.0.113.10",
                           "LOG: Updating public IP ...", "LOG: Public IP updated to 203.0.113.10",
                           Next.arg(300000), "LOG: "}));
    EXPECT_EQ(statuses, (std::vector<int>{Status(IPStatus::CHECKING), Status(IPStatus::UPDATED)}));

    // Applied again without a change of state: no status, no checkout.
    statuses.clear();
    engine->ApplySettings(ApplyPart::ApplyIPCheck);
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(service.requests("getip").size(), 1u);

    engine->settings().ipCheckActive = false;
    engine->ApplySettings(ApplyPart::ApplyIPCheck);
    EXPECT_EQ(statuses, std::vector<int>{Status(IPStatus::UNKNOWN)});
    EXPECT_FALSE(engine->timerCheckoutIP().isActive());

    statuses.clear();
    engine->settings().ipCheckActive = true;
    engine->ApplySettings(ApplyPart::ApplyIPCheck);
    EXPECT_EQ(statuses, (std::vector<int>{Status(IPStatus::CHECKING), Status(IPStatus::UPDATED)}));
    EXPECT_EQ(service.requests("getip").size(), 2u);
    EXPECT_TRUE(engine->timerCheckoutIP().isActive());
    EXPECT_EQ(engine->timerCheckoutIP().interval(), 120000);
}

TEST_F(IPCheckoutTest, StartUpWithTheCheckOffLeavesTheInitialStatusAndSendsNothing) {
    engine->settings().ipCheckActive = false;
    engine->startUpApply();
    EXPECT_TRUE(statuses.empty());
    EXPECT_EQ(checkout->ipStatus(), Status(IPStatus::CHECKING));
    EXPECT_TRUE(service.requests().empty());
    EXPECT_FALSE(engine->timerCheckoutIP().isActive());
}

} // namespace
