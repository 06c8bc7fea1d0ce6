/*
 * Starts the program. It quits quietly when another copy holds the instance lock. It then sets up
 * Qt and libsodium, builds the engine, windows, IP checkout and web server, wires their signals to
 * the main window and runs the event loop. An EngineError thrown inside the try block is reported
 * through failStart, and main returns 1.
 */
#include "accounts/ServiceUsers.h"
#include "accounts/UserEditDialog.h"
#include "accounts/UsersWindow.h"
#include "core/Engine.h"
#include "core/EngineError.h"
#include "core/Helpers.h"
#include "core/SessionEndWatcher.h"
#include "core/SingleInstance.h"
#include "iptrack/IPCheckout.h"
#include "ui/InfoWindow.h"
#include "ui/LanguageManager.h"
#include "ui/MainWindow.h"
#include "ui/Pictures.h"
#include "ui/SettingsDialog.h"
#include "web/WebServer.h"

#include <QApplication>
#include <QMessageBox>
#include <QSessionManager>
#include <cstdio>
#include <sodium.h>

namespace {

// An unrecoverable start-up error: the operator sees it in a box where there is a screen, and
// every run leaves it on standard error.
int failStart(const QString& message) {
    // Written before the box, so the message is kept even where no box can appear.
    std::fprintf(stderr, "corvane: %s\n", qPrintable(message));
    const QString platform = QGuiApplication::platformName();
    // The offscreen and minimal platforms have no screen to show a box on.
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        QMessageBox::critical(nullptr, QStringLiteral("Corvane"), message);
    return 1;
}

void connectIPCheckout(IPCheckout& checkout, TForm_Corvane_Principal& window) {
    using Window = TForm_Corvane_Principal;
    QObject::connect(&checkout, &IPCheckout::ipStatusShown, &window, &Window::ShowIPStatus);
    QObject::connect(&checkout, &IPCheckout::publicIPShown, &window, &Window::setPublicIP);
    QObject::connect(&checkout, &IPCheckout::lastIPCheckShown, &window, &Window::setLastIPCheck);
    QObject::connect(&checkout, &IPCheckout::lastIPUpdateShown, &window, &Window::setLastIPUpdate);
    QObject::connect(&checkout, &IPCheckout::lastIPErrorShown, &window, &Window::setLastIPError);
    QObject::connect(&checkout, &IPCheckout::lastIPExceptionShown, &window,
                     &Window::setLastIPException);
    QObject::connect(&checkout, &IPCheckout::errorRaised, &window, &Window::showError);
    // This link runs the other way: the window asks the checkout for an immediate check.
    QObject::connect(&window, &Window::checkIPNowRequested, &checkout, &IPCheckout::CheckoutIP);
}

void connectWebServer(WebServer& server, TForm_Corvane_Principal& window) {
    using Window = TForm_Corvane_Principal;
    QObject::connect(&server, &WebServer::activeChanged, &window, &Window::setWebServerRunning);
    QObject::connect(&window, &Window::showConnectionsChanged, &server,
                     &WebServer::setShowConnections);
    QObject::connect(&window, &Window::showGetHeadersChanged, &server, &WebServer::setShowHeaders);
}

} // namespace

int main(int argc, char* argv[]) {
    // The lock is taken before QApplication exists, so a second copy returns 0 without building
    // any window. instance lives until main returns and holds the lock until then.
    const SingleInstance instance(InstanceMutexName(QString::fromLocal8Bit(argv[0])));
    if (!instance.isFirstInstance())
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane"));
    QApplication::setWindowIcon(ProgramIcon());
    // Closing the window hides it to the tray; only the shutdown ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // sodium_init returns a negative value only when it fails.
    if (sodium_init() < 0)
        return failStart(QStringLiteral("The cryptographic library could not be initialised"));

    try {
        // Every object below takes engine by reference. Locals are destroyed in reverse order, so
        // engine outlives them all.
        Engine engine(QApplication::applicationDirPath(), GetUserAppDataFolder());
        // Start-up loads the service's web users into it.
        ServiceUsers serviceUsers(engine);
        // The windows live until the end and are only shown and hidden; the main window comes
        // first, as it finds the languages that the settings dialog lists.
        TForm_Corvane_Principal mainWindow(engine, LangManager());
        TForm_Corvane_Users users(engine, serviceUsers, LangManager());
        TForm_Corvane_Info info(engine, LangManager());
        TForm_Corvane_Settings settings(engine, LangManager());
        TForm_Corvane_UserEdit userEdit(engine, LangManager());
        mainWindow.setUsersWindow(&users);
        mainWindow.setInfoWindow(&info);
        mainWindow.setSettingsDialog(&settings);
        mainWindow.setUserEditDialog(&userEdit);
        users.setUserEditDialog(&userEdit);

        IPCheckout checkout(engine);
        connectIPCheckout(checkout, mainWindow);
        WebServer webServer(engine);
        connectWebServer(webServer, mainWindow);

        SessionEndWatcher sessionEnd;
        // The flag is set before close, so it is already true when the close is processed.
        auto endSession = [&mainWindow] {
            mainWindow.SessionEnding = true;
            mainWindow.close();
        };
        QObject::connect(&sessionEnd, &SessionEndWatcher::sessionEnding, &mainWindow, endSession);
        // Here only the flag is set; the window is not closed.
        QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainWindow,
                         [&mainWindow](QSessionManager&) { mainWindow.SessionEnding = true; });

        mainWindow.StartUp();
        // StartUp can already end the program, in which case exec is skipped and main returns 0.
        return mainWindow.hasShutDown() ? 0 : QApplication::exec();
    } catch (const EngineError& e) {
        return failStart(e.message());
    }
}
