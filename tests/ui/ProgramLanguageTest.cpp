// Runs the built program in a temporary installation with the shipped language files, as a user
// whose locale is Spanish.
#include "TempFolder.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// Returns the text after the first line whose key matches, ignoring case and surrounding blanks,
// or <missing>, so a failed lookup still shows up as a readable mismatch.
QString iniValue(const QByteArray& ini, const QString& key) {
    for (const QByteArray& raw : ini.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(key + QLatin1Char('='), Qt::CaseInsensitive))
            return line.mid(key.size() + 1);
    }
    return QStringLiteral("<missing>");
}

TEST(ProgramLanguageTest, ASpanishUserComesUpInSpanishAndKeepsItAcrossRuns) {
    TempFolder root;
    const QString appDir = root.file(QStringLiteral("app/"));
    QDir().mkpath(appDir);
    // The built program and every shipped .lng file are copied side by side into one folder.
    ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_EXE), appDir + QStringLiteral("corvane")));
    const QDir shipped(QStringLiteral(CORVANE_LANGUAGE_SOURCE_DIR));
    for (const QString& name : shipped.entryList({QStringLiteral("*.lng")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(shipped.filePath(name), appDir + name));
    // A service file with every field given a value.
    root.write(QStringLiteral("xdg/Ostrand/Service.ini"),
               "[Service]\nAccountId=a\nCustomerId=c\nCustomerKey=k\nWebUser=u\nWebPassword=p\n");
    QDir().mkpath(root.file(QStringLiteral("run")));
    const QString ini = QStringLiteral("xdg/Ostrand/Engine.ini");

    const QString log = QStringLiteral("xdg/Ostrand/Logs/Log-Engine.txt");
    int run = 0;
    for (const char* lang : {"es_ES.UTF-8", "de_DE.UTF-8"}) {
        ++run;
        SCOPED_TRACE(lang);
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // XDG_DATA_HOME puts the settings and the log under the temporary folder; offscreen lets
        // the program run without a display.
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.file(QStringLiteral("xdg")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.file(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // LC_ALL and LC_MESSAGES override LANG, so removing them lets LANG alone set the locale.
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
        program.setProcessEnvironment(env);
        program.start(appDir + QStringLiteral("corvane"), {});
        ASSERT_TRUE(program.waitForStarted(5000));

        // The run has taken its language once its start-up line is in the log.
        QDeadlineTimer deadline(20000);
        // Each run appends its own start-up line to the same log, so run n waits for n of them; on
        // timeout the program is still stopped.
        while (root.read(log).count("Application started") < run && !deadline.hasExpired())
            QThread::msleep(50);
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        ASSERT_TRUE(program.waitForFinished(15000));
        EXPECT_EQ(program.exitCode(), 0);
        // The second run's German locale does not override the language stored by the first.
        EXPECT_EQ(iniValue(root.read(ini), QStringLiteral("Language")), QStringLiteral("3082"));
    }
}

} // namespace
