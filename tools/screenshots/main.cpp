// Renders every window of corvane offscreen, in each shipped language, to PNG files, so anyone
// can look at the interface without a display:
//   corvane_screenshots <folder>
// Each picture shows the window's client area under a plain title bar with its caption.
#include "accounts/ServiceUsers.h"
#include "accounts/UserEditDialog.h"
#include "accounts/UsersWindow.h"
#include "core/Engine.h"
#include "core/EngineError.h"
#include "ui/InfoWindow.h"
#include "ui/LanguageIds.h"
#include "ui/LanguageManager.h"
#include "ui/MainWindow.h"
#include "ui/Pictures.h"
#include "ui/SettingsDialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <cstdio>
#include <sodium.h>

namespace {

// Height in pixels of the drawn title bar; framed shifts the client area down by this much.
constexpr int TitleHeight = 26;

void writeFile(const QString& name, const QByteArray& content) {
    // The parent folder is created first, so callers may name files in folders that do not exist
    // yet. A short write throws just like a failed open.
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        throw EngineError(QStringLiteral("Unable to write to ") + name);
}

// A plain title bar with the window's caption above its client area.
QImage framed(QWidget* window) {
    // The window is shown and events are processed before the grab, so pending layout and painting
    // are done and the picture shows the current tab and text.
    window->show();
    QApplication::processEvents();
    const QPixmap client = window->grab();
    // For example, a 600x400 client gives a 600x426 image, with the bar on top and the client area
    // below it.
    QImage image(client.width(), client.height() + TitleHeight, QImage::Format_RGB32);
    image.fill(QColor(0x3C, 0x3C, 0x3C));
    QPainter painter(&image);
    painter.drawPixmap(5, 5, ProgramIcon().pixmap(16, 16));
    painter.setPen(Qt::white);
    QFont font = window->font();
    font.setPointSize(9);
    painter.setFont(font);
    // The caption starts at x 28, clear of the 16-pixel icon drawn at x 5, and is centred
    // vertically in the bar.
    painter.drawText(QRect(28, 0, client.width() - 32, TitleHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, window->windowTitle());
    painter.drawPixmap(0, TitleHeight, client);
    return image;
}

class Shooter {
public:
    explicit Shooter(QString folder) : folder_(std::move(folder)) {}

    void shoot(QWidget* window, const QString& name) {
        // A repeated name overwrites the earlier picture. Each written path is printed to stdout.
        const QString file = QDir(folder_).filePath(name + QStringLiteral(".png"));
        if (!framed(window).save(file))
            throw EngineError(QStringLiteral("Unable to write to ") + file);
        std::printf("%s\n", qPrintable(file));
    }

private:
    QString folder_;
};

// Answers every request with the same list of the service's web users, so that the users window
// has some to show without the maker's service.
class SampleUsersService : public QObject {
public:
    SampleUsersService() {
        // Listens on a free loopback port chosen by the system. address() reports that port so
        // Engine.ini can point at it.
        if (!server_.listen(QHostAddress::LocalHost))
            throw EngineError(QStringLiteral("No local port for the sample service users"));
        // All pending connections are drained on each signal, and each socket answers itself
        // whenever data arrives.
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { answer(socket); });
        });
    }

    QString address() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
    }

private:
    // Runs on every readyRead. Until the empty line has arrived, it returns without consuming
    // anything, so partial data waits in the socket for the next call.
    static void answer(QTcpSocket* socket) {
        // The whole request head has come once it holds its empty line.
        if (!socket->peek(socket->bytesAvailable()).contains("\r\n\r\n"))
            return;
        // Whatever was asked is dropped; the reply below does not depend on the path or the
        // method.
        socket->readAll();
        const QByteArray body = "203 :: Users <Name>reception</Name><Pass>r</Pass>"
                                "<Name>manager</Name><Pass>m</Pass>"
                                "<Name>maintenance</Name><Pass>t</Pass>\r\n";
        // Content-Length is computed from the body, and Connection: close matches the disconnect
        // that follows.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n"
                      "Content-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
        // The socket is deleted only once it reports disconnected, which disconnectFromHost delays
        // until the queued reply has been written.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    QTcpServer server_;
};

// Fills the sessions grid with three rows and the IP fields with fixed times, so the main window
// has content to show.
void showSampleContent(Engine& engine, TForm_Corvane_Principal& main) {
    const QDateTime started(QDate(2025, 3, 14), QTime(9, 26, 53));
    const struct {
        const char* id;
        const char* ip;
        const char* port;
        const char* user;
        int minutes;
    } sessions[] = {
        {"ZK3pW9qLx2", "198.51.100.23", "51422", "admin", 3},
        {"b7YtR0mNc4", "192.168.1.34", "40918", "", 1},
        {"Qw8eRt5yUi", "203.0.113.190", "62007", "guard", 7},
    };
    int row = 1;
    for (const auto& s : sessions) {
        // Each session takes two updates. RowOpened sets the start time, id and address;
        // RowUpdated adds the port, the user and a time s.minutes after the start. An empty user
        // leaves that cell blank.
        engine.sessionGrid().apply({SessionSyncKind::RowOpened,
                                    row,
                                    started,
                                    QString::fromLatin1(s.id),
                                    QString::fromLatin1(s.ip),
                                    {},
                                    {},
                                    {},
                                    {}});
        engine.sessionGrid().apply({SessionSyncKind::RowUpdated,
                                    row,
                                    {},
                                    {},
                                    {},
                                    QString::fromLatin1(s.port),
                                    QString::fromLatin1(s.user),
                                    started.addSecs(60 * s.minutes),
                                    {}});
        ++row;
    }
    main.setWebServerRunning(true);
    main.setPublicIP(QStringLiteral("203.0.113.45"));
    main.setLastIPCheck(started.addSecs(120));
    main.setLastIPUpdate(started);
    // The times range from two minutes after the start to two hours before it, so each IP field
    // shows a different value.
    main.setLastIPError(started.addSecs(-3600));
    main.setLastIPException(started.addSecs(-7200));
    // Entries of both log levels, so the log page shows a normal line and an error line.
    engine.WriteLog(LogLog, QStringLiteral("HTTP server started: listening on port 8080"));
    engine.WriteLog(LogLog, QStringLiteral("Connection mode: keep alive"));
    engine.WriteLog(LogErr,
                    QStringLiteral("Exception raised when checking IP: Connection refused"));
}

void run(const QString& folder) {
    // Everything the engine reads lives in a temporary folder that is removed when run returns, so
    // no real installation is read or changed.
    QTemporaryDir installation;
    if (!installation.isValid())
        throw EngineError(QStringLiteral("No temporary folder for the installation"));
    const QString appDir = installation.filePath(QStringLiteral("app"));
    const QString dataFolder = installation.filePath(QStringLiteral("data"));
    QDir().mkpath(appDir);
    const QDir program(QStringLiteral(CORVANE_PROGRAM_DIR));
    for (const QString& name : program.entryList({QStringLiteral("*.lng")}, QDir::Files))
        QFile::copy(program.filePath(name), QDir(appDir).filePath(name));
    // The same code goes into Service.ini and is later typed into the admin field on the log page,
    // so that field holds the value the settings contain.
    const QString accessCode = QStringLiteral("0123456789");
    writeFile(dataFolder + QStringLiteral("/Ostrand/Service.ini"),
              "[Service]\nAccountId=a1\nCustomerId=c1\nCustomerKey=k1\nWebUser=admin\n"
              "WebPassword=sample\n[Admin]\nAccessCode=" +
                  accessCode.toLatin1() + "\n");
    // The sample service must already be listening when Engine.ini is written, because the file
    // takes its port.
    SampleUsersService usersService;
    writeFile(dataFolder + QStringLiteral("/Ostrand/Engine.ini"),
              "[General]\nLanguage=1033\n[HTTP]\nAuthMode=1\n[IPCheck]\nIPServer=" +
                  usersService.address().toLatin1() + "\n");

    Engine engine(appDir, dataFolder);
    ServiceUsers serviceUsers(engine);
    LanguageManager& languages = LangManager();
    TForm_Corvane_Principal main(engine, languages);
    TForm_Corvane_Users users(engine, serviceUsers, languages);
    TForm_Corvane_Info info(engine, languages);
    TForm_Corvane_Settings settings(engine, languages);
    TForm_Corvane_UserEdit userEdit(engine, languages);
    // Each dialog is handed to the windows that open it before StartUp runs.
    main.setUsersWindow(&users);
    main.setInfoWindow(&info);
    main.setSettingsDialog(&settings);
    main.setUserEditDialog(&userEdit);
    users.setUserEditDialog(&userEdit);
    main.StartUp();
    showSampleContent(engine, main);
    for (const char* name : {"guard", "night-shift"})
        engine.localAccounts().add(QString::fromLatin1(name), QStringLiteral("sample"));

    QDir().mkpath(folder);
    Shooter shooter(folder);
    auto* mainTabs = main.findChild<QTabWidget*>(QStringLiteral("PageControlMain"));
    auto* settingsTabs = settings.findChild<QTabWidget*>(QStringLiteral("PageControlMain"));
    auto* adminCode = main.findChild<QLineEdit*>(QStringLiteral("EditAdminMode"));
    auto* retry = settings.findChild<QLineEdit*>(QStringLiteral("EditIPRetryPeriod"));
    auto* usersTabs = users.findChild<QTabWidget*>(QStringLiteral("PageControlUsers"));
    auto* newUser = users.findChild<QLineEdit*>(QStringLiteral("EditUser"));
    auto* newPassword = users.findChild<QLineEdit*>(QStringLiteral("EditPass"));
    const char* const statuses[] = {"checking", "updated", "exception", "error", "unknown"};

    // For each language, each window is shown, grabbed and then hidden, so only one window is on
    // screen per shot.
    for (int index = 0; index < languages.languageCount(); ++index) {
        const int id = languages.languageID(index);
        languages.setCurrentLanguage(id);
        settings.setLanguageIndex(index);
        const QString prefix = QString::fromStdString(LocaleNameOfLanguageId(id));
        // File names start with the language's locale name, or with its numeric id when it has
        // none. An id of 9999 without a locale name would give "9999-main-sessions".
        const QString tag = (prefix.isEmpty() ? QString::number(id) : prefix) + QLatin1Char('-');

        mainTabs->setCurrentIndex(0);
        for (int status = 0; status < 5; ++status) {
            // Status codes 0 to 4 are shown in turn; statuses gives each one its file name in the
            // same order.
            main.ShowIPStatus(status);
            shooter.shoot(&main,
                          tag + QStringLiteral("main-ip-") + QString::fromLatin1(statuses[status]));
        }
        mainTabs->setCurrentIndex(1);
        shooter.shoot(&main, tag + QStringLiteral("main-sessions"));
        mainTabs->setCurrentIndex(2);
        adminCode->setText(accessCode);
        shooter.shoot(&main, tag + QStringLiteral("main-log-admin"));
        main.hide();

        shooter.shoot(&info, tag + QStringLiteral("about"));
        info.hide();

        settingsTabs->setCurrentIndex(0);
        retry->setText(QStringLiteral("10"));
        shooter.shoot(&settings, tag + QStringLiteral("settings-ipcheckout-pending"));
        // The first settings shot shows a typed retry period before it is applied. The engine's IP
        // check part is then applied and page 1 reset before the options tab is shot.
        engine.ApplySettings(ApplyPart::ApplyIPCheck);
        settings.ResetPage(1);
        settingsTabs->setCurrentIndex(1);
        shooter.shoot(&settings, tag + QStringLiteral("settings-options"));
        settings.hide();

        usersTabs->setCurrentIndex(0);
        newUser->setText(QStringLiteral("visitor"));
        newPassword->setText(QStringLiteral("sample"));
        shooter.shoot(&users, tag + QStringLiteral("users-server"));
        usersTabs->setCurrentIndex(1);
        // The new-user fields are cleared for the local tab, so the typed user and password appear
        // only in the server shot.
        newUser->clear();
        newPassword->clear();
        shooter.shoot(&users, tag + QStringLiteral("users-local"));
        users.hide();

        userEdit.setUser(QStringLiteral("manager"), false);
        shooter.shoot(&userEdit, tag + QStringLiteral("user-edit"));
        userEdit.hide();
    }
    // The built-in language is restored and endProgram runs before the windows and the engine are
    // destroyed at the end of run.
    languages.setCurrentLanguage(BuiltInLanguage);
    main.endProgram();
}

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvane_screenshots <folder>\n");
        return 2;
    }
    // libsodium must be initialised before any use; a negative result means it cannot be used, and
    // the tool stops with 1.
    if (sodium_init() < 0) {
        std::fprintf(stderr, "corvane_screenshots: the cryptographic library failed\n");
        return 1;
    }
    try {
        // Only EngineError is caught here; the message it carries is printed.
        run(QString::fromLocal8Bit(argv[1]));
    } catch (const EngineError& e) {
        std::fprintf(stderr, "corvane_screenshots: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
