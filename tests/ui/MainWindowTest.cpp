/*
 * Drives the main window through the shared WindowTest fixture. Each test calls start() to build
 * the engine and windows, then reaches widgets by object name through mainPart or settingsPart. It
 * acts on them with clicks, key presses or direct setter calls. It then checks what the window
 * shows, which signals it emits and what the engine writes to its INI text. Actions that open a
 * modal dialog are paired with a queued timer callback that answers it, and UrlCatcher takes over
 * the desktop's URL handling so that links can be checked without launching anything.
 */
#include "WindowFixture.h"
#include "ui/Pictures.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Receives the addresses that the program hands to the system to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Registering this object for the three schemes makes QDesktopServices::openUrl call the open
    // slot instead of the desktop handler; file is registered too, so a non-web address that got
    // through would still be caught and counted.
    UrlCatcher() {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    // Unregistering restores the default handling for each scheme, so later tests never reach a
    // destroyed catcher.
    ~UrlCatcher() override {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Addresses in the order they were opened; tests compare its size to prove an address was not
    // handed on.
    QList<QUrl> opened;

public slots:
    // The slot name must match the "open" string given to setUrlHandler, since the handler is
    // looked up by that name.
    void open(const QUrl& url) { opened << url; }
};

QByteArray readFile(const QString& name) {
    QFile f(name);
    // A file that cannot be opened reads as an empty array, so a missing file and an empty one
    // compare equal.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, StartsHiddenOnTheIPTabWithTheDesignedLayout) {
    // With the fixture's defaults the window starts hidden; the close-button test stores
    // StartMinimizedTray=0 to get it shown instead.
    start();
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(main->size(), QSize(711, 334));
    EXPECT_EQ(main->windowTitle(), QStringLiteral(" Ostrand - Corvane  ::  1.00.043"));
    EXPECT_EQ(mainPart<QTabWidget>("PageControlMain")->currentWidget(), mainPart("TabSheetIP"));

    // Each status bar panel is its own widget named by its index, so its width can be checked
    // against the window's own table.
    for (int i = 0; i < TForm_Corvane_Principal::PanelCount; ++i)
        EXPECT_EQ(mainPart(qPrintable(QStringLiteral("StatusBarMainPanel%1").arg(i)))->width(),
                  TForm_Corvane_Principal::PanelWidths[i])
            << i;
    // Panels are addressed by index: 3 IP status, 4 web server, 5 public IP, 6 local IP; the
    // public IP stays blank until setPublicIP is called.
    EXPECT_EQ(main->panelText(6), QStringLiteral("Local IP: ") + engine->localIP());
    EXPECT_EQ(main->panelText(4), QStringLiteral("Web server: Stopped"));
    EXPECT_EQ(main->panelText(5), QStringLiteral("Public IP: "));

    // Object name and expected tooltip for each toolbar button; every one must have the same 69 by
    // 46 size and a loaded icon.
    const char* const buttons[][2] = {
        {"PngSpeedButtonHTTPServer", "Start web server"}, {"PngSpeedButtonUsers", "Users accounts"},
        {"PngSpeedButtonSettings", "Settings"},           {"PngSpeedButtonAbout", "About"},
        {"PngSpeedButtonClose", "Minimize to systray"},
    };
    for (const auto& b : buttons) {
        auto* button = mainPart<QToolButton>(b[0]);
        EXPECT_EQ(button->size(), QSize(69, 46)) << b[0];
        EXPECT_EQ(button->toolTip(), QString::fromLatin1(b[1])) << b[0];
        EXPECT_FALSE(button->icon().isNull()) << b[0];
    }
    auto* tray = main->findChild<QSystemTrayIcon*>(QStringLiteral("CoolTrayIcon"));
    // ASSERT stops the test before the null tray would be dereferenced.
    ASSERT_TRUE(tray);
    EXPECT_EQ(tray->toolTip(), QStringLiteral("Corvane  -  www.ostrand.example"));
    // Close1 is the tray menu action that the close test triggers to end the program.
    EXPECT_EQ(main->findChild<QAction*>(QStringLiteral("Close1"))->text(), QStringLiteral("Close"));
}

TEST_F(MainWindowTest, SessionsGridShowsTheModelsRowsUnderTheHeadings) {
    start();
    auto* grid = mainPart<QTableWidget>("StringGridSessions");
    ASSERT_EQ(grid->columnCount(), 6);
    // The model counts a heading row, so 20 session rows plus the heading give 21.
    EXPECT_EQ(grid->rowCount() + 1, 21) << "a heading row and 20 session rows";
    const QStringList headings{"Date", "ID", "IP", "Port", "User", "Last"};
    for (int column = 0; column < 6; ++column) {
        EXPECT_EQ(grid->columnWidth(column), TForm_Corvane_Principal::GridColumnWidths[column]);
        EXPECT_EQ(grid->horizontalHeaderItem(column)->text(), headings[column]);
    }
    EXPECT_EQ(grid->rowHeight(0), 18);
    EXPECT_EQ(grid->horizontalHeader()->height(), 18);

    const QDateTime started(QDate(2025, 3, 14), QTime(9, 26, 53));
    wct_SessionSync opened;
    opened.Kind = SessionSyncKind::RowOpened;
    // Model row 20 is the last session row; because the model's row 0 is the heading, it lands in
    // widget row 19.
    opened.Row = 20;
    opened.Started = started;
    opened.SessionID = QStringLiteral("ZK3pW9qLx2");
    opened.RemoteIP = QStringLiteral("198.51.100.23");
    engine->sessionGrid().apply(opened);
    wct_SessionSync updated;
    // RowUpdated fills port, user and last access without clearing the date, ID and IP that
    // RowOpened set.
    updated.Kind = SessionSyncKind::RowUpdated;
    updated.Row = 20;
    updated.Port = QStringLiteral("51422");
    updated.UserName = QStringLiteral("guard");
    updated.LastAccess = started.addSecs(61);
    engine->sessionGrid().apply(updated);
    // Times show as day.month.year hours:minutes:seconds; the last access is 61 seconds after
    // 09:26:53, giving 09:27:54.
    const QStringList row{"14.03.2025 09:26:53", "ZK3pW9qLx2", "198.51.100.23", "51422", "guard",
                          "14.03.2025 09:27:54"};
    for (int column = 0; column < 6; ++column)
        EXPECT_EQ(grid->item(19, column)->text(), row[column]) << column;

    wct_SessionSync cleared;
    cleared.Kind = SessionSyncKind::RowCleared;
    cleared.Row = 20;
    // RowCleared empties the texts but keeps the cell items, so item() below is still non-null.
    engine->sessionGrid().apply(cleared);
    for (int column = 0; column < 6; ++column)
        EXPECT_TRUE(grid->item(19, column)->text().isEmpty()) << column;
}

TEST_F(MainWindowTest, IPStatusShowsWordColourPictureAndPanelOfEachStatus) {
    start();
    auto* word = mainPart<QLabel>("LabelIPStatus");
    auto* picture = mainPart<QLabel>("ImageIPStatus");
    // The initial look before any checkout.
    EXPECT_EQ(word->text(), QStringLiteral("CHECKING"));
    // The start-up look uses the same colour as the exception case, not the colour that an
    // explicit Checking status gives below.
    EXPECT_EQ(word->palette().color(QPalette::WindowText), QColor(0xFF, 0x57, 0x06));
    EXPECT_EQ(picture->pixmap().toImage(), IPStatusPicture(3).toImage());
    EXPECT_EQ(main->panelText(3), QStringLiteral("IP status: Checking"));
    EXPECT_EQ(main->ipStatus(), 0);

    // Expected word, panel text, colour and picture index for each status; Unknown and Checking
    // share colour and picture 3.
    const struct {
        int status;
        const char* word;
        const char* panel;
        QColor colour;
        int picture;
    } cases[] = {
        {TForm_Corvane_Principal::IPStatusUpdated, "UPDATED", "IP status: Updated",
         QColor(0x00, 0x80, 0x00), 0},
        {TForm_Corvane_Principal::IPStatusException, "EXCEPTION", "IP status: Exception",
         QColor(0xFF, 0x57, 0x06), 2},
        {TForm_Corvane_Principal::IPStatusError, "ERROR", "IP status: Error",
         QColor(0xFF, 0x00, 0x00), 1},
        {TForm_Corvane_Principal::IPStatusUnknown, "UNKNOWN", "IP status: Unknown",
         QColor(0x00, 0x25, 0xD7), 3},
        {TForm_Corvane_Principal::IPStatusChecking, "CHECKING", "IP status: Checking",
         QColor(0x00, 0x25, 0xD7), 3},
    };
    // The table ends on Checking, so the out-of-range call afterwards has a known status to keep.
    for (const auto& c : cases) {
        main->ShowIPStatus(c.status);
        EXPECT_EQ(word->text(), QString::fromLatin1(c.word));
        EXPECT_EQ(main->panelText(3), QString::fromLatin1(c.panel));
        EXPECT_EQ(word->palette().color(QPalette::WindowText), c.colour) << c.word;
        EXPECT_EQ(picture->pixmap().toImage(), IPStatusPicture(c.picture).toImage()) << c.word;
        EXPECT_EQ(main->ipStatus(), c.status);
    }
    // A number outside the table changes nothing.
    main->ShowIPStatus(7);
    // ShowIPStatus(7) leaves the last case's status untouched, both in ipStatus() and in the
    // label.
    EXPECT_EQ(main->ipStatus(), TForm_Corvane_Principal::IPStatusChecking);
    EXPECT_EQ(word->text(), QStringLiteral("CHECKING"));
}

TEST_F(MainWindowTest, WebServerButtonInvertsTheWantedStateAppliesAndSavesIt) {
    start();
    // Precondition: the stored wanted state is on, so one click must request off.
    ASSERT_TRUE(engine->settings().httpServerActive);
    QSignalSpy wanted(engine.get(), &Engine::webServerActiveRequested);
    QSignalSpy clicked(main.get(), &TForm_Corvane_Principal::webServerButtonClicked);

    mainPart<QToolButton>("PngSpeedButtonHTTPServer")->click();
    ASSERT_EQ(wanted.count(), 1);
    // The request carries the inverted wanted state, false here, and the same click saves it at
    // once as HTTPServerActive=0.
    EXPECT_FALSE(wanted.first().first().toBool());
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(iniValue(engineIniText(), QStringLiteral("HTTPServerActive")), QStringLiteral("0"));

    // What the server then shows of its actual state.
    main->setWebServerRunning(true);
    EXPECT_EQ(mainPart("PngSpeedButtonHTTPServer")->toolTip(), QStringLiteral("Stop web server"));
    EXPECT_EQ(main->panelText(4), QStringLiteral("Web server: Started"));
    main->setWebServerRunning(false);
    EXPECT_EQ(mainPart("PngSpeedButtonHTTPServer")->toolTip(), QStringLiteral("Start web server"));
    EXPECT_EQ(main->panelText(4), QStringLiteral("Web server: Stopped"));
}

TEST_F(MainWindowTest, CheckNowAndTheAdministratorBoxesAreSignalled) {
    start();
    QSignalSpy checkNow(main.get(), &TForm_Corvane_Principal::checkIPNowRequested);
    QSignalSpy connections(main.get(), &TForm_Corvane_Principal::showConnectionsChanged);
    QSignalSpy headers(main.get(), &TForm_Corvane_Principal::showGetHeadersChanged);
    // The click and each tick emit one signal apiece; a checkbox signal carries the new ticked
    // state.
    mainPart<QToolButton>("PngSpeedButtonCheckIPNow")->click();
    mainPart<QCheckBox>("CheckBoxAdminConnect")->setChecked(true);
    mainPart<QCheckBox>("CheckBoxAdminGET")->setChecked(true);
    EXPECT_EQ(checkNow.count(), 1);
    ASSERT_EQ(connections.count(), 1);
    EXPECT_TRUE(connections.first().first().toBool());
    ASSERT_EQ(headers.count(), 1);
    EXPECT_TRUE(headers.first().first().toBool());

    main->setPublicIP(QStringLiteral("203.0.113.7"));
    EXPECT_EQ(main->panelText(5), QStringLiteral("Public IP: 203.0.113.7"));
}

TEST_F(MainWindowTest, AccessCodeRevealsTheAdministratorPanelAndUntickingHidesIt) {
    start();
    auto* field = mainPart<QLineEdit>("EditAdminMode");
    auto* panel = mainPart<QFrame>("PanelAdmin");
    auto* adminMode = mainPart<QCheckBox>("CheckBoxAdminMode");
    auto* connections = mainPart<QCheckBox>("CheckBoxAdminConnect");
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(field->width(), 115);
    // The access code field echoes as a password, so typed characters are not shown.
    EXPECT_EQ(field->echoMode(), QLineEdit::Password);

    // Each case clears the field and types from scratch; the panel appears only when the text
    // equals the code exactly, and typing past a match leaves it shown.
    const struct {
        QByteArray typed;
        bool shown;
    } cases[] = {
        {AccessCode.left(9) + "x", false}, // one wrong character
        {AccessCode.left(9), false},       // one short
        {AccessCode.toLower(), false},     // the code is case-sensitive
        {AccessCode, true},                // the code
        {AccessCode + "more", true},       // typing on hides nothing already shown
    };
    for (const auto& c : cases) {
        field->clear();
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        EXPECT_EQ(!panel->isHidden(), c.shown) << c.typed.constData();
    }
    EXPECT_FALSE(engine->adminView()) << "revealing the panel alone does not switch it on";

    // Ticking admin mode switches the engine's admin view on; the connections tick is set so the
    // re-reveal below can show it survives.
    adminMode->setChecked(true);
    connections->setChecked(true);
    EXPECT_TRUE(engine->adminView());
    // Unticking admin mode turns the view off, hides the panel and empties the code field, so the
    // code must be typed again.
    adminMode->setChecked(false);
    EXPECT_FALSE(engine->adminView());
    EXPECT_TRUE(panel->isHidden());
    EXPECT_TRUE(field->text().isEmpty());

    // Retyping reveals the panel with admin mode unticked while the connections box keeps its
    // earlier tick.
    QTest::keyClicks(field, QString::fromLatin1(AccessCode));
    EXPECT_FALSE(panel->isHidden());
    EXPECT_FALSE(adminMode->isChecked());
    EXPECT_TRUE(connections->isChecked());
}

TEST_F(MainWindowTest, WithoutAConfiguredCodeThePanelNeverShows) {
    // The service file has an Admin section but no code in it.
    writeService("[Admin]\n");
    start();
    auto* field = mainPart<QLineEdit>("EditAdminMode");
    QTest::keyClicks(field, QStringLiteral("a"));
    // Typing then erasing leaves the field empty, which must not count as matching the absent
    // code.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(mainPart("PanelAdmin")->isHidden());
}

TEST_F(MainWindowTest, StoredAdministratorLogShowsThePanelTickedAtStart) {
    // A stored Log=1 under Admin skips the code: the panel is shown, admin mode is ticked and the
    // view is on from start.
    writeEngineIni("[Admin]\nLog=1\n");
    start();
    EXPECT_FALSE(mainPart("PanelAdmin")->isHidden());
    EXPECT_TRUE(mainPart<QCheckBox>("CheckBoxAdminMode")->isChecked());
    EXPECT_TRUE(engine->adminView());
}

TEST_F(MainWindowTest, DoubleClickClearsTheLogViewButNotTheFile) {
    start();
    auto* memo = mainPart<QPlainTextEdit>("MemoLog");
    // Precondition: start-up has already written lines to the view.
    ASSERT_FALSE(memo->toPlainText().isEmpty());
    const QString logFile = engine->log().fileName();
    // The file bytes before the double-click, to prove that clearing touches only the view.
    const QByteArray before = readFile(logFile);

    // Mouse events reach a QPlainTextEdit through its viewport, so the double-click is sent there.
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    EXPECT_TRUE(engine->log().view().isEmpty());
    EXPECT_EQ(readFile(logFile), before);

    engine->WriteLog(LogLog, QStringLiteral("next line"));
    // A single block means the cleared view starts fresh with no empty leading line; each entry
    // carries a LOG: prefix before its text.
    EXPECT_EQ(memo->blockCount(), 1);
    EXPECT_TRUE(memo->toPlainText().endsWith(QStringLiteral("LOG: next line")));
}

TEST_F(MainWindowTest, WebAddressAndLogoOpenTheMakersSiteInTheCurrentLanguage) {
    UrlCatcher catcher;
    start();
    // Clicks before and after the language switch show that the lang parameter follows the
    // language current at click time.
    QTest::mouseClick(mainPart("LabelTitlewww"), Qt::LeftButton);
    languages->setCurrentLanguage(1031);
    QTest::mouseClick(mainPart("ImageLogo"), Qt::LeftButton);
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[0].toString(), QStringLiteral("https://www.ostrand.example?lang=en"));
    EXPECT_EQ(catcher.opened[1].toString(), QStringLiteral("https://www.ostrand.example?lang=de"));

    // The address comes from a setting: anything but a web address is not handed on.
    engine->settings().makerWebSite = QStringLiteral("file:///etc/passwd");
    QTest::mouseClick(mainPart("LabelTitlewww"), Qt::LeftButton);
    // The count stays 2: the file address was refused before reaching QDesktopServices, where the
    // catcher would have recorded it.
    EXPECT_EQ(catcher.opened.size(), 2);
}

TEST_F(MainWindowTest, WebAddressTakesTheFrameColourWhileTheMouseIsOverIt) {
    start();
    auto* address = mainPart("LabelTitlewww");
    const QColor normal = address->palette().color(QPalette::WindowText);
    // The events go straight to the label, so no real pointer has to be over the window.
    QMouseEvent move(QEvent::MouseMove, QPointF(4, 4), address->mapToGlobal(QPointF(4, 4)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(address, &move);
    EXPECT_EQ(address->palette().color(QPalette::WindowText), QColor(0x25, 0x75, 0xCD));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(address, &leave);
    EXPECT_EQ(address->palette().color(QPalette::WindowText), normal);
}

TEST_F(MainWindowTest, CloseButtonHidesToTheTrayAndTheTrayCloseEndsTheProgram) {
    // StartMinimizedTray=0 shows the window at start, placed at the stored Left and Top.
    writeEngineIni("[General]\nStartMinimizedTray=0\nLeft=40\nTop=50\n");
    start();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->pos(), QPoint(40, 50));

    // The close button only hides the window: appClosing stays false and no closing line is
    // logged.
    mainPart<QToolButton>("PngSpeedButtonClose")->click();
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(engine->appClosing());
    EXPECT_FALSE(engine->log()
                     .view()
                     .join(QLatin1Char('\n'))
                     .contains(QStringLiteral("Closing application")));

    // The tray's Close action ends the program and saves position and language; Language is 1033
    // because no other language was picked here.
    main->findChild<QAction*>(QStringLiteral("Close1"))->trigger();
    EXPECT_TRUE(engine->appClosing());
    const QByteArray ini = engineIniText();
    EXPECT_EQ(iniValue(ini, QStringLiteral("Left")), QStringLiteral("40"));
    EXPECT_EQ(iniValue(ini, QStringLiteral("Top")), QStringLiteral("50"));
    EXPECT_EQ(iniValue(ini, QStringLiteral("Language")), QStringLiteral("1033"));
}

// Escape closes the open dialogs by their own buttons, whichever window has the key.
class EscapeTest : public WindowTest {
protected:
    // The base SetUp runs first and the INI is written before start(), which reads it; the main
    // window is therefore shown in every Escape test.
    void SetUp() override {
        WindowTest::SetUp();
        writeEngineIni("[General]\nStartMinimizedTray=0\n");
        start();
    }
};

TEST_F(EscapeTest, ClosesTheAboutWindowOpenedFromTheToolbar) {
    bool shown = false;
    // About opens modally and click() blocks until it closes, so a zero-delay timer queued
    // beforehand runs inside the dialog's loop, records that it was shown and sends Escape to it.
    QTimer::singleShot(0, [&] {
        shown = info->isVisible();
        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
    });
    mainPart<QToolButton>("PngSpeedButtonAbout")->click();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(info->isVisible());
    EXPECT_TRUE(main->isVisible());
}

TEST_F(EscapeTest, ClosesEachOpenDialogAndKeepsTheSettingsPending) {
    auto* retry = settingsPart<QLineEdit>("EditIPRetryPeriod");
    // keyClicks inserts at the cursor, so the field's 15 becomes 150, a change that is not
    // applied.
    QTest::keyClicks(retry, QStringLiteral("0"));
    info->show();
    settings->show();
    // The key goes to the main window: only the application-wide hook sees it there.
    QTest::keyClick(mainPart("MemoLog"), Qt::Key_Escape);
    EXPECT_FALSE(info->isVisible());
    EXPECT_FALSE(settings->isVisible());
    EXPECT_TRUE(main->isVisible());
    // Escape closes the dialog without undoing: the typed text stays and Apply is still enabled.
    EXPECT_EQ(retry->text(), QStringLiteral("150"));
    EXPECT_TRUE(settingsPart("PngSpeedButtonApply1")->isEnabled());
}

TEST_F(EscapeTest, WithNoDialogOpenChangesNothing) {
    QTest::keyClick(mainPart("MemoLog"), Qt::Key_Escape);
    EXPECT_TRUE(main->isVisible());
    // With nothing open, Escape must not ask the main window to close.
    EXPECT_FALSE(main->CloseRequested);
    EXPECT_FALSE(info->isVisible());
    EXPECT_FALSE(settings->isVisible());
}

} // namespace

#include "MainWindowTest.moc"
