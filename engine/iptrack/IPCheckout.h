#pragma once

#include "core/Clock.h"
#include "iptrack/ServiceRequest.h"

#include <QDateTime>
#include <QObject>
#include <QString>

class Engine;

// Whether text is an IPv4 address in plain dotted form, as the update service reports it.
bool IsDottedIPv4(const QString& text);

// What the IP status shows of the last checkout; the numbers are those the window keeps.
enum class IPStatus { CHECKING = 0, UPDATED = 1, EXCEPTION = 2, ERROR = 3, UNKNOWN = 4 };

// The periodic public IP checkout: asks the update service for the public IP, has the host's
// DNS record updated when it changed, renews the access keys and chooses the next period by the
// outcome. Runs on the main thread, driven by the engine's TimerCheckoutIP.
class IPCheckout : public QObject {
    Q_OBJECT
public:
    // Connects to the engine's checkout timer, its ipCheckApplied and its shutdown; create it
    // before the engine's start-up applies the settings.
    explicit IPCheckout(Engine& engine, Clock clock = SystemClock(), QObject* parent = nullptr);

    ServiceRequest& request() { return request_; }
    bool inProgress() const { return inProgress_; }
    // The number of the status shown last; CHECKING before any.
    int ipStatus() const { return ipStatus_; }

public slots:
    // One checkout; does nothing while one is in progress. The timer, "Check now" and the
    // settings start it.
    void CheckoutIP();
    // The IP-check part of the settings, after the engine has set the timer.
    void ApplyIPCheckSettings(bool stateChanged);
    void ShowIPStatus(IPStatus status);

signals:
    void ipStatusShown(int number);
    // The address for status bar panel 5, which shows it after its localised label.
    void publicIPShown(const QString& text);
    void lastIPCheckShown(const QDateTime& time);
    void lastIPUpdateShown(const QDateTime& time);
    void lastIPErrorShown(const QDateTime& time);
    void lastIPExceptionShown(const QDateTime& time);
    // A log write failed during a checkout: the operator must be told.
    void errorRaised(const QString& message);

private:
    enum class Outcome { Unchanged, Updated, Error, Exception, Closing };

    void runCheckout();
    // getip, and updateip when the address changed.
    Outcome checkPublicIP();
    Outcome updatePublicIP();
    // Logs the next period and lets the timer run with it.
    void waitFor(int period);

    Engine& engine_;
    Clock clock_;
    ServiceRequest request_;
    bool inProgress_ = false;
    int ipStatus_ = static_cast<int>(IPStatus::CHECKING);
};
