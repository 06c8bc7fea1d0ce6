// Runs the built program in a temporary installation and talks to it only as the operator and
// the Monitor do: Engine.ini, Service.ini, message files, signals and the log.
#include "TempFolder.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace {

// This line of 47 '=' marks the start and end blocks in the log.
const QString Separator(47, QLatin1Char('='));

class ProgramTest : public ::testing::Test {
protected:
    // The built program is copied into app/ so that a test can place settings files beside it. The
    // runtime and data folders are created, and a Service.ini is written with every key the
    // missing-file test looks for.
    void SetUp() override {
        QDir().mkpath(appDir());
        const QString exe = appDir() + QStringLiteral("corvane");
        ASSERT_TRUE(QFile::copy(QStringLiteral(CORVANE_EXE), exe));
        QDir().mkpath(root.file(QStringLiteral("run")));
        QDir().mkpath(dataDir());
        writeService("[Service]\nAccountId=a1\nCustomerId=c1\nCustomerKey=k1\n"
                     "WebUser=admin\nWebPassword=s3cret-pass\n[Admin]\nAccessCode=0123456789\n");
    }

    // Any process still running is killed before the temporary folder goes away; the fixture owns
    // each QProcess and deletes it.
    void TearDown() override {
        for (QProcess* p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
            delete p;
        }
    }

    QString appDir() const { return root.file(QStringLiteral("app/")); }
    QString dataDir() const { return root.file(QStringLiteral("xdg/./Ostrand/")); }
    QString engineIni() const { return dataDir() + QStringLiteral("Engine.ini"); }
    QString logFile() const { return dataDir() + QStringLiteral("Logs/Log-Engine.txt"); }
    QString messagesDir() const { return dataDir() + QStringLiteral("Messages/"); }

    void writeService(const QByteArray& text) const {
        root.write(QStringLiteral("xdg/Ostrand/Service.ini"), text);
    }
    static QByteArray readFile(const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeFile(const QString& name, const QByteArray& text) {
        QDir().mkpath(QFileInfo(name).absolutePath());
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    // HOME and the XDG folders point into the temporary root, so the data folder, runtime files
    // and log stay inside it. The offscreen platform lets the program run without a display. Every
    // process is kept for TearDown.
    QProcess* start() {
        auto* p = new QProcess;
        processes.push_back(p);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root.file(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root.file(QStringLiteral("xdg")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.file(QStringLiteral("run")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(root.path());
        p->start(appDir() + QStringLiteral("corvane"), {});
        EXPECT_TRUE(p->waitForStarted(5000));
        return p;
    }

    // Polls every 50 ms and returns false at the deadline, so the caller's ASSERT reports the
    // timeout instead of hanging.
    static bool waitFor(const std::function<bool()>& done, int ms = 20000) {
        QDeadlineTimer deadline(ms);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    // Start-up has finished its writes once both the seeded [Accounts] and the last key that
    // ApplySettings saves are in the file.
    bool startedUp(const QString& ini) const {
        return waitFor([&] {
            const QByteArray text = readFile(ini);
            return text.contains("[Accounts]") && text.contains("IPCheckActive=");
        });
    }

    // Keeps what follows the first " > " on each line, dropping the time stamp, and strips the CR
    // of CRLF lines; lines without " > " are skipped.
    static QStringList logTexts(const QString& file) {
        QStringList texts;
        for (const QByteArray& line : readFile(file).split('\n')) {
            const int at = line.indexOf(" > ");
            if (at >= 0)
                texts << QString::fromLocal8Bit(line.mid(at + 3)).remove(QLatin1Char('\r'));
        }
        return texts;
    }

    // Finds the first line anywhere in the file that starts with the key and '=', in any case and
    // whatever the section; "<missing>" marks the key's absence.
    static QString iniValue(const QByteArray& ini, const QString& key) {
        for (const QByteArray& raw : ini.split('\n')) {
            const QString line = QString::fromLocal8Bit(raw).trimmed();
            if (line.startsWith(key + QLatin1Char('='), Qt::CaseInsensitive))
                return line.mid(key.size() + 1);
        }
        return QStringLiteral("<missing>");
    }

    // NormalExit rules out a crash or a kill, so the returned code is the program's own.
    static int finish(QProcess* p, int ms = 15000) {
        EXPECT_TRUE(p->waitForFinished(ms)) << "program did not end";
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        return p->exitCode();
    }

    TempFolder root;
    std::vector<QProcess*> processes;
};

TEST_F(ProgramTest, FirstRunCreatesItsFilesAndAnExitMessageEndsItInOrder) {
    // A message left from before the start is never acted on, an exit among them included.
    writeFile(messagesDir() + QStringLiteral("Message-stale.txt"), "Message=Exit\r\n");
    // A message file left before the start must be deleted without being obeyed, so the program is
    // still running.
    QProcess* p = start();
    ASSERT_TRUE(startedUp(engineIni())) << p->readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(messagesDir() + QStringLiteral("Message-stale.txt")));
    EXPECT_EQ(p->state(), QProcess::Running);

    const QByteArray ini = readFile(engineIni());
    EXPECT_EQ(iniValue(ini, QStringLiteral("HTTPServerActive")), QStringLiteral("1"));
    EXPECT_EQ(iniValue(ini, QStringLiteral("AuthMode")), QStringLiteral("0"));
    EXPECT_EQ(iniValue(ini, QStringLiteral("IPCheckPeriod")), QStringLiteral("120000"));
    EXPECT_EQ(iniValue(ini, QStringLiteral("IPCheckRetryPeriod")), QStringLiteral("15000"));
    EXPECT_EQ(iniValue(ini, QStringLiteral("IPCheckExceptionPeriod")), QStringLiteral("15000"));
    EXPECT_EQ(iniValue(ini, QStringLiteral("IPCheckUpdatePeriod")), QStringLiteral("300000"));
    EXPECT_EQ(iniValue(ini, QStringLiteral("IPCheckActive")), QStringLiteral("1"));
    // The password from Service.ini is stored under the web user name as an argon2id verifier,
    // never as clear text.
    EXPECT_TRUE(iniValue(ini, QStringLiteral("admin")).startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(ini.contains("s3cret-pass"));
    // Window position keys are absent until the program closes, as the checks after the exit show.
    EXPECT_EQ(iniValue(ini, QStringLiteral("Top")), QStringLiteral("<missing>"));

    const QStringList started = logTexts(logFile());
    ASSERT_GE(started.size(), 4);
    EXPECT_EQ(started.mid(0, 4), QStringList({QStringLiteral("LOG: ") + Separator,
                                              QStringLiteral("LOG: Application started"),
                                              QStringLiteral("LOG: ") + Separator,
                                              QStringLiteral("LOG: ")}));

    // A message written after start-up is obeyed: the program closes with code 0.
    writeFile(messagesDir() + QStringLiteral("Message-1.txt"), "Message=Exit\r\n");
    EXPECT_EQ(finish(p), 0);
    const QStringList ended = logTexts(logFile());
    ASSERT_GE(ended.size(), 8);
    EXPECT_EQ(ended.mid(ended.size() - 4), QStringList({QStringLiteral("LOG: ") + Separator,
                                                        QStringLiteral("LOG: Closing application"),
                                                        QStringLiteral("LOG: ") + Separator,
                                                        QStringLiteral("LOG: ")}));
    const QByteArray saved = readFile(engineIni());
    for (const QString& key : {QStringLiteral("Top"), QStringLiteral("Left")})
        EXPECT_NE(iniValue(saved, key), QStringLiteral("<missing>")) << key.toStdString();
    EXPECT_EQ(iniValue(saved, QStringLiteral("Language")), QStringLiteral("1033"));
    EXPECT_FALSE(readFile(logFile()).contains("s3cret-pass"));
}

// For each end signal, a second copy started alongside must exit at once with code 0 and leave the
// log untouched. The signal must then end the first copy normally with its closing block.
TEST_F(ProgramTest, EndSignalsShutDownInOrderAndASecondCopyLeavesTheFirstAlone) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        // A fresh Engine.ini for each run, so its [Accounts] tells when this run has started.
        QFile::remove(engineIni());
        QProcess* p = start();
        ASSERT_TRUE(startedUp(engineIni()));
        const QByteArray logBefore = readFile(logFile());

        QProcess* second = start();
        EXPECT_EQ(finish(second, 5000), 0);
        EXPECT_EQ(readFile(logFile()), logBefore) << "the second copy wrote to the log";

        ::kill(static_cast<pid_t>(p->processId()), sig);
        EXPECT_EQ(finish(p), 0) << "signal " << sig;
        // The closing block ends with the separator line followed by an empty "LOG: " line.
        EXPECT_EQ(logTexts(logFile()).last(2).first(), QStringLiteral("LOG: ") + Separator);
        EXPECT_TRUE(logTexts(logFile()).contains(QStringLiteral("LOG: Closing application")));
    }
}

// Both settings files sit beside the program, and LogPath there moves the log; the Engine.ini in
// the data folder must never be created.
TEST_F(ProgramTest, AnEngineIniBesideTheProgramWinsOverTheDataFolder) {
    const QString logs = root.file(QStringLiteral("applogs"));
    writeFile(appDir() + QStringLiteral("Engine.ini"),
              QStringLiteral("[General]\nLogPath=%1\n").arg(logs).toLocal8Bit());
    writeFile(appDir() + QStringLiteral("Service.ini"),
              "[Service]\nAccountId=a\nCustomerId=c\nCustomerKey=k\nWebUser=u\nWebPassword=p\n");
    QProcess* p = start();
    ASSERT_TRUE(startedUp(appDir() + QStringLiteral("Engine.ini")));
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    EXPECT_EQ(finish(p), 0);
    EXPECT_FALSE(QFile::exists(engineIni()));
    EXPECT_TRUE(logTexts(logs + QStringLiteral("/Log-Engine.txt"))
                    .contains(QStringLiteral("LOG: Closing application")));
}

// Stored values are replaced with 120000, 15000 and 1: 0x10 parses as 16 and is replaced as well.
// The existing clear password becomes a verifier, and the comment at the top survives. No admin
// entry is added, because [Accounts] already has a user.
TEST_F(ProgramTest, StoredValuesAreClampedAndAClearPasswordBecomesAVerifier) {
    writeFile(engineIni(), "; kept as written\r\n[IPCheck]\r\nIPCheckPeriod=1000\r\n"
                           "IPCheckRetryPeriod=0x10\r\nIPCheckActive=2\r\n"
                           "[Accounts]\r\nolduser=clear-pass\r\n");
    QProcess* p = start();
    // startedUp cannot be used because the seeded [Accounts] and IPCheckActive are already in the
    // file, so the test waits for the verifier instead.
    ASSERT_TRUE(waitFor([&] { return readFile(engineIni()).contains("$argon2id$"); }));
    const QByteArray ini = readFile(engineIni());
    EXPECT_TRUE(ini.startsWith("; kept as written"));
    EXPECT_EQ(iniValue(ini, QStringLiteral("IPCheckPeriod")), QStringLiteral("120000"));
    EXPECT_EQ(iniValue(ini, QStringLiteral("IPCheckRetryPeriod")), QStringLiteral("15000"));
    EXPECT_EQ(iniValue(ini, QStringLiteral("IPCheckActive")), QStringLiteral("1"));
    EXPECT_TRUE(iniValue(ini, QStringLiteral("olduser")).startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(ini.contains("clear-pass"));
    EXPECT_EQ(iniValue(ini, QStringLiteral("admin")), QStringLiteral("<missing>"));
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    EXPECT_EQ(finish(p), 0);
}

TEST_F(ProgramTest, AMissingServiceFileIsOneErrorLineAndTheProgramStillRuns) {
    QFile::remove(root.file(QStringLiteral("xdg/Ostrand/Service.ini")));
    QProcess* p = start();
    ASSERT_TRUE(startedUp(engineIni()));
    // Other errors (the update service is out of reach here) are not the account's business.
    const QStringList errors =
        logTexts(logFile()).filter(QStringLiteral("ERR: ")).filter(QStringLiteral("Service"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().contains(QStringLiteral("Service.ini")));
    // The single error line must name every missing key.
    for (const char* key : {"AccountId", "CustomerKey", "WebPassword", "AccessCode"})
        EXPECT_TRUE(errors.first().contains(QLatin1String(key))) << key;
    ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
    EXPECT_EQ(finish(p), 0);
}

TEST_F(ProgramTest, AnUnopenableLogEndsTheStartWithItsMessageAndExitCodeOne) {
    // A file where the log folder should be: the log cannot be opened.
    writeFile(dataDir() + QStringLiteral("Logs"), "not a folder");
    QProcess* p = start();
    // Exit code 1 with the log's file name on standard error is the only sign of the failure,
    // since the log itself cannot be written.
    EXPECT_EQ(finish(p), 1);
    EXPECT_TRUE(p->readAllStandardError().contains("Log-Engine.txt"));
}

} // namespace
