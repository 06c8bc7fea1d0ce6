#pragma once

#include "ServiceFixture.h"
#include "accounts/ServiceUsers.h"

#include <QStringList>
#include <functional>
#include <memory>

// "name:password" for each user of a list, in list order.
inline QStringList Entries(const ServiceUserList& users) {
    QStringList entries;
    for (const ServiceUser& user : users)
        entries << user.name + QLatin1Char(':') + user.password;
    return entries;
}

inline QStringList Entries(const std::vector<SubstituteService::User>& users) {
    QStringList entries;
    for (const auto& [name, password] : users)
        entries << QString::fromStdString(name + ':' + password);
    return entries;
}

// The commands a service received from request number first on, each with the name it named.
inline QStringList Commands(const SubstituteService& service, size_t first) {
    QStringList sent;
    const auto requests = service.requests();
    for (size_t i = first; i < requests.size(); ++i) {
        const auto name = requests[i].params.find("name");
        sent << QString::fromStdString(requests[i].command) +
                    (name == requests[i].params.end()
                         ? QString()
                         : QLatin1Char(' ') + QString::fromStdString(name->second));
    }
    return sent;
}

// An engine after the first half of start-up with the service's web users on a substitute
// update service.
class ServiceUsersFixture : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        serviceUsers = std::make_unique<ServiceUsers>(*engine);
    }

    // Points the engine at another substitute service.
    void use(const SubstituteService& other) {
        engine->settings().ipServer = QString::fromStdString(other.baseUrl());
    }

    // The log lines that run writes, without the request lines (their port varies).
    QStringList linesOf(const std::function<void()>& run) {
        const qsizetype before = logTexts().size();
        run();
        QStringList lines = logTexts().mid(before);
        lines.removeIf([](const QString& line) { return line.startsWith("SYS: HTTP command: "); });
        return lines;
    }

    std::unique_ptr<ServiceUsers> serviceUsers;
};
