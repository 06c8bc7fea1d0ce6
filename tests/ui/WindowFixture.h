/*
 * Builds a temporary installation for window tests and starts the engine, language manager and
 * windows on it in the order the program entry uses. SetUp fixes the locale, copies the shipped
 * language files and writes a service file whose admin section carries AccessCode; a test may
 * rewrite the service or engine settings before start(). The part lookups search windows that only
 * exist after start(), and TearDown closes and destroys everything before resetting the
 * translation.
 */
#pragma once

#include "EnvironmentGuard.h"
#include "TempFolder.h"
#include "core/Engine.h"
#include "ui/InfoWindow.h"
#include "ui/LanguageManager.h"
#include "ui/MainWindow.h"
#include "ui/SettingsDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>
#include <memory>

inline const QByteArray AccessCode = "A1b2C3d4E5";

// A temporary installation with the shipped language files, and the program's windows made and
// started on it the way the program entry does.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The user's language is English unless a test says otherwise.
        environment.set("LC_ALL", QByteArray());
        environment.set("LC_MESSAGES", QByteArray());
        environment.set("LANG", "C");
        // QFile::copy creates no folders and refuses to overwrite, so the app folder is made first
        // inside each test's fresh temporary root.
        QDir().mkpath(appDir());
        const QDir shipped(QStringLiteral(CORVANE_LANGUAGE_SOURCE_DIR));
        for (const QString& name : shipped.entryList({QStringLiteral("*.lng")}, QDir::Files))
            QFile::copy(shipped.filePath(name), appDir() + name);
        writeService("[Admin]\nAccessCode=" + AccessCode + "\n");
    }

    void TearDown() override {
        stop();
        // Done after stop(), so the windows and the language manager are already gone when the
        // translation is reset.
        LangConstants().setTranslation({});
    }

    // Folder paths end in a slash so file names can be appended directly, as SetUp does when
    // copying.
    QString appDir() const { return root.file(QStringLiteral("app/")); }
    QString configDir() const { return root.file(QStringLiteral("data/Ostrand/")); }
    QString engineIni() const { return configDir() + QStringLiteral("Engine.ini"); }
    QByteArray engineIniText() const {
        return root.read(QStringLiteral("data/Ostrand/Engine.ini"));
    }

    void writeService(const QByteArray& admin) const {
        root.write(QStringLiteral("data/Ostrand/Service.ini"),
                   "[Service]\nAccountId=a1\nCustomerId=c1\nCustomerKey=k1\nWebUser=admin\n"
                   "WebPassword=pass\n" +
                       admin);
    }
    void writeEngineIni(const QByteArray& text) const {
        root.write(QStringLiteral("data/Ostrand/Engine.ini"), text);
    }

    void start() {
        engine = std::make_unique<Engine>(appDir(), root.file(QStringLiteral("data")));
        languages = std::make_unique<LanguageManager>(LangConstants());
        main = std::make_unique<TForm_Corvane_Principal>(*engine, *languages);
        info = std::make_unique<TForm_Corvane_Info>(*engine, *languages);
        settings = std::make_unique<TForm_Corvane_Settings>(*engine, *languages);
        main->setInfoWindow(info.get());
        main->setSettingsDialog(settings.get());
        main->StartUp();
    }

    // The program's end as the tray menu's "Close" brings it, then the windows go.
    void stop() {
        // Skipped when start() never ran or the program already asked to close, so the Close
        // action is not triggered twice.
        if (main && !main->CloseRequested)
            main->findChild<QAction*>(QStringLiteral("Close1"))->trigger();
        // Destroyed in reverse order of creation, because the windows were built on references to
        // the language manager and the engine.
        settings.reset();
        info.reset();
        main.reset();
        languages.reset();
        engine.reset();
    }

    // Looks a child up by object name; a missing part fails the test without stopping it and comes
    // back as null.
    template <typename T = QWidget> T* mainPart(const char* name) const {
        T* part = main->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(part) << name;
        return part;
    }
    template <typename T = QWidget> T* settingsPart(const char* name) const {
        T* part = settings->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(part) << name;
        return part;
    }

    // Returns the rest of the first line, in any section, that begins with key= in any case; for
    // example "port" on "Port=80" gives "80". "<missing>" tells an absent key from an empty value.
    static QString iniValue(const QByteArray& ini, const QString& key) {
        for (const QByteArray& raw : ini.split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(key + QLatin1Char('='), Qt::CaseInsensitive))
                return line.mid(key.size() + 1);
        }
        return QStringLiteral("<missing>");
    }

    EnvironmentGuard environment;
    TempFolder root;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<LanguageManager> languages;
    std::unique_ptr<TForm_Corvane_Principal> main;
    std::unique_ptr<TForm_Corvane_Info> info;
    std::unique_ptr<TForm_Corvane_Settings> settings;
};
