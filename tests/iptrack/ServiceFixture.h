#pragma once

#include "SubstituteService.h"
#include "TempFolder.h"
#include "core/Engine.h"

#include <gtest/gtest.h>
#include <memory>

// An engine after the first half of start-up, its IPServer pointing at a substitute update
// service on loopback. The customer key holds a blank, "&" and "=" so that every request shows
// whether it is encoded and kept out of the log.
class ServiceFixture : public ::testing::Test {
protected:
    static inline const QString CustomerKey = QStringLiteral("k3y x&key=z");

    void SetUp() override {
        folder.write(QStringLiteral("app/corvane"), "");
        folder.write(
            QStringLiteral("xdg/Ostrand/Service.ini"),
            "[Service]\nAccountId=acc\nCustomerId=cus\nCustomerKey=" + CustomerKey.toUtf8() +
                "\nWebUser=web\nWebPassword=pw\n[Admin]\nAccessCode=0123456789\n");
        engine = std::make_unique<Engine>(folder.file(QStringLiteral("app")),
                                          folder.file(QStringLiteral("xdg")), [] {
                                              return QDateTime({2024, 12, 13}, {21, 45, 10});
                                          });
        engine->startUpPrepare();
        engine->setAdminView(true);
        service.start();
        engine->settings().ipServer = baseUrl();
    }

    QString baseUrl() const { return QString::fromStdString(service.baseUrl()); }

    // The log view without times: "LOG: Checking IP ...".
    QStringList logTexts() const {
        QStringList texts;
        for (const QString& line : engine->log().view())
            texts << line.mid(line.indexOf(QStringLiteral(" > ")) + 3);
        return texts;
    }

    TempFolder folder;
    SubstituteService service;
    std::unique_ptr<Engine> engine;
};
