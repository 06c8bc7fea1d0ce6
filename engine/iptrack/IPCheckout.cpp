/*
 * Runs one public IP checkout per call. CheckoutIP guards against re-entry and turns an escaping
 * EngineError into errorRaised. runCheckout renews the access keys, then maps the Outcome of
 * checkPublicIP to a status, time signals and the next timer period, except on Closing.
 * checkPublicIP sends getip with the current key; when the returned address differs from the
 * stored one, it stores it and has updatePublicIP send updateip. Both requests go through the one
 * ServiceRequest, whose send() waits in a nested event loop, so other slots run during a checkout.
 */
#include "iptrack/IPCheckout.h"

#include "core/Engine.h"
#include "core/EngineError.h"

#include <QHostAddress>
#include <QScopeGuard>

// The parse-and-print round trip rejects IPv6 and any text the parser accepts but would print
// differently, so only the form the address prints as passes.
bool IsDottedIPv4(const QString& text) {
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol &&
           address.toString() == text;
}

IPCheckout::IPCheckout(Engine& engine, Clock clock, QObject* parent)
    : QObject(parent), engine_(engine), clock_(std::move(clock)),
      request_(engine, engine.IPRequestActive) {
    connect(&engine_.timerCheckoutIP(), &QTimer::timeout, this, &IPCheckout::CheckoutIP);
    connect(&engine_, &Engine::ipCheckApplied, this, &IPCheckout::ApplyIPCheckSettings);
}

void IPCheckout::CheckoutIP() {
    // The timer, "Check now" and the settings can all call in while a request waits.
    if (inProgress_)
        return;
    inProgress_ = true;
    // Clears the flag on every exit, including early returns and an EngineError thrown by
    // runCheckout, so one failed checkout does not block later ones.
    const auto done = qScopeGuard([this] { inProgress_ = false; });
    try {
        runCheckout();
    } catch (const EngineError& e) {
        emit errorRaised(e.message());
    }
}

void IPCheckout::ApplyIPCheckSettings(bool stateChanged) {
    // Nothing happens unless stateChanged is true; the timer itself is left as the engine set it.
    if (!stateChanged)
        return;
    if (engine_.settings().ipCheckActive) {
        ShowIPStatus(IPStatus::CHECKING);
        CheckoutIP();
    } else {
        ShowIPStatus(IPStatus::UNKNOWN);
    }
}

void IPCheckout::ShowIPStatus(IPStatus status) {
    // Kept as the number so ipStatus() reports the status shown last.
    ipStatus_ = static_cast<int>(status);
    emit ipStatusShown(ipStatus_);
}

void IPCheckout::runCheckout() {
    QTimer& timer = engine_.timerCheckoutIP();
    // Stopped so the timer cannot fire during the nested wait. Only waitFor restarts it, so after
    // a Closing outcome no further checkout is scheduled.
    timer.stop();
    timer.setInterval(engine_.settings().ipCheckPeriod);
    emit lastIPCheckShown(clock_());
    engine_.WriteLog(LogLog, QStringLiteral("Checking IP ..."));
    // Renewed before getip, so the request carries the fresh key while previous() holds the key
    // sent at the last checkout.
    engine_.accessKeys().renew();

    const EngineSettings& settings = engine_.settings();
    switch (checkPublicIP()) {
    case Outcome::Closing:
        // The program is ending: nothing more is logged or shown for this checkout.
        return;
    case Outcome::Exception:
        ShowIPStatus(IPStatus::EXCEPTION);
        emit lastIPExceptionShown(clock_());
        waitFor(settings.ipCheckExceptionPeriod);
        return;
    case Outcome::Error:
        ShowIPStatus(IPStatus::ERROR);
        emit lastIPErrorShown(clock_());
        waitFor(settings.ipCheckRetryPeriod);
        return;
    // Unchanged and Updated show the same status; they differ only in the update time signal and
    // the period waited.
    case Outcome::Unchanged:
        ShowIPStatus(IPStatus::UPDATED);
        waitFor(settings.ipCheckPeriod);
        return;
    case Outcome::Updated:
        ShowIPStatus(IPStatus::UPDATED);
        emit lastIPUpdateShown(clock_());
        waitFor(settings.ipCheckUpdatePeriod);
        return;
    }
}

IPCheckout::Outcome IPCheckout::checkPublicIP() {
    QString reply;
    try {
        reply = request_.send(GetIPCommand(engine_.accessKeys().current()));
    } catch (const EngineError& e) {
        emit lastIPExceptionShown(clock_());
        // Tested after a failure too, because a shutdown cuts the request off and that arrives
        // here as an EngineError; such a failure is not logged.
        if (engine_.appClosing())
            return Outcome::Closing;
        engine_.WriteLog(LogErr, QStringLiteral("Exception raised when checking IP: ") +
                                     OneLogLine(e.message()));
        return Outcome::Exception;
    }
    if (engine_.appClosing())
        return Outcome::Closing;

    if (!ReplyHasCode(reply, CodeGetIP) && !ReplyHasCode(reply, CodeGetIPAgain)) {
        engine_.WriteLog(LogLog, QStringLiteral("Error when querying public IP"));
        emit lastIPErrorShown(clock_());
        return Outcome::Error;
    }
    // The address goes into log lines and into the web pages' video links: only a plain
    // dotted address is taken from the network.
    const std::optional<QString> address = ReplyPublicIP(reply);
    if (!address || !IsDottedIPv4(*address)) {
        engine_.WriteLog(LogLog, QStringLiteral("Public IP not valid"));
        emit lastIPErrorShown(clock_());
        return Outcome::Error;
    }

    emit publicIPShown(*address);
    const QString known = engine_.accessKeys().publicIP();
    // Compared with the address stored at the last check that found a new one, empty at first; an
    // empty stored value gives the "Public IP is" log line.
    if (*address == known) {
        engine_.WriteLog(LogLog, QStringLiteral("Public IP %1 remains unchanged").arg(*address));
        return Outcome::Unchanged;
    }
    engine_.WriteLog(LogLog, (known.isEmpty() ? QStringLiteral("Public IP is ")
                                              : QStringLiteral("Public IP has changed to ")) +
                                 *address);
    // Stored before updateip, because updatePublicIP accepts the reply only when its PublicIP
    // equals this stored value.
    engine_.accessKeys().setPublicIP(*address);
    return updatePublicIP();
}

IPCheckout::Outcome IPCheckout::updatePublicIP() {
    engine_.WriteLog(LogLog, QStringLiteral("Updating public IP ..."));
    QString reply;
    try {
        reply = request_.send(UpdateIPCommand(engine_.localIP(), ProgramVersion));
    } catch (const EngineError& e) {
        emit lastIPExceptionShown(clock_());
        if (engine_.appClosing())
            return Outcome::Closing;
        engine_.WriteLog(LogErr, QStringLiteral("Exception raised when updating 'A' record: ") +
                                     OneLogLine(e.message()));
        return Outcome::Exception;
    }
    if (engine_.appClosing())
        return Outcome::Closing;

    if (!ReplyHasCode(reply, CodeUpdateIP) && !ReplyHasCode(reply, CodeUpdateIPAgain)) {
        engine_.WriteLog(LogLog, QStringLiteral("Error when updating public IP"));
        engine_.WriteLog(LogSys, QStringLiteral("Result: ") + OneLogLine(reply));
        return Outcome::Error;
    }
    const std::optional<QString> address = ReplyPublicIP(reply);
    if (!address || *address != engine_.accessKeys().publicIP()) {
        engine_.WriteLog(LogLog, QStringLiteral("Error when updating public IP"));
        emit lastIPErrorShown(clock_());
        return Outcome::Error;
    }
    engine_.WriteLog(LogLog, QStringLiteral("Public IP updated to ") + *address);
    emit lastIPUpdateShown(clock_());
    return Outcome::Updated;
}

void IPCheckout::waitFor(int period) {
    engine_.WriteLog(LogLog, QStringLiteral("Next checkout in %1 ms").arg(period));
    // An empty log line separates one checkout from the next.
    engine_.WriteLog(LogLog, QString());
    QTimer& timer = engine_.timerCheckoutIP();
    timer.setInterval(period);
    timer.start();
}
