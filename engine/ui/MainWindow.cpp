/*
 * Builds and runs the program's main window. It has a top bar of tool buttons beside a brand
 * panel, tabs for IP status, sessions and the log, a row of status bar panels and a tray icon. The
 * constructor lays out every part at fixed coordinates and wires the engine's log, session grid,
 * exit and error signals. It then hands the translatable captions and hints to a
 * LanguageController and translates once. StartUp must follow once the dialog setters have run: it
 * chooses the language, places and shows the window and starts the engine. Closing only hides the
 * window to the tray unless CloseRequested or SessionEnding is set; otherwise FormClose shuts the
 * engine down once and quits.
 */
#include "MainWindow.h"

#include "accounts/UserEditDialog.h"
#include "accounts/UsersWindow.h"
#include "core/Engine.h"
#include "core/EngineError.h"
#include "ui/ClickLabel.h"
#include "ui/InfoWindow.h"
#include "ui/LangConst.h"
#include "ui/LanguageController.h"
#include "ui/LanguageManager.h"
#include "ui/Pictures.h"
#include "ui/SettingsDialog.h"
#include "ui/UiStyle.h"
#include "ui/UserLanguage.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <cstdio>

// Sees every event of the program, those of modal dialogs included, and hands the Escape key
// to the main window.
class EscapeKeyHook : public QObject {
public:
    // Made a child of the window, so it is destroyed with it even though the application holds it
    // as a filter.
    explicit EscapeKeyHook(TForm_Corvane_Principal* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only Escape presses are handled. The event is swallowed only when a dialog's close
        // button was pressed; otherwise it carries on as usual.
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            return window_->ApplicationMessageHook();
        return QObject::eventFilter(watched, event);
    }

private:
    TForm_Corvane_Principal* window_;
};

namespace {

// The designed title. After each language change the handler wraps whatever caption the controller
// set with a leading blank and the version.
const QString DesignedCaption = QStringLiteral("Ostrand - Corvane  ::");
const QString WebAddress = QStringLiteral("www.ostrand.example");
const QString WebSiteHint = QStringLiteral("Go to the Ostrand website");

constexpr int TopBarHeight = 46;
constexpr int StatusBarHeight = 20;
constexpr QSize ToolButtonSize(69, 46);
constexpr QSize ToolIconSize(28, 28);
constexpr int BrandWidth = 214;
constexpr QSize TabSize(100, 36);

// How one IP status looks: the constant names of its word and of its status bar text, the word's
// colour, and the number of its picture.
struct IPStatusLook {
    const char* word;  // constant of LabelIPStatus
    const char* panel; // constant of status bar panel 3
    QColor colour;
    int picture;
};

// Indexed by IP status number. ShowIPStatus rejects any number outside IPStatusChecking through
// IPStatusUnknown before it indexes this table.
constexpr IPStatusLook IPStatusLooks[] = {
    {"wcb_CHECKING", "wcb_IPstatusChecking", QColor(0x00, 0x25, 0xD7), 3},
    {"wcb_UPDATED", "wcb_IPstatusUpdated", QColor(0x00, 0x80, 0x00), 0},
    {"wcb_EXCEPTION", "wcb_IPstatusException", QColor(0xFF, 0x57, 0x06), 2},
    {"wcb_ERROR", "wcb_IPstatusError", QColor(0xFF, 0x00, 0x00), 1},
    {"wcb_UNKNOWN", "wcb_IPstatusUnknown", QColor(0x00, 0x25, 0xD7), 3},
};
// The label colour from construction until ShowIPStatus first sets a status.
constexpr QColor InitialIPStatusColour(0xFF, 0x57, 0x06);

// Raises EngineError for a name missing from the constants table.
QString constant(const char* name) {
    return LangConst(QString::fromLatin1(name));
}

// The system's short date and long time, as the IP status tab shows its times. Windows' long
// time format has no time zone; Qt's may end in one, which would not fit the row.
QString StatusTime(const QDateTime& time) {
    const QLocale locale = QLocale::system();
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // Removing every 't' drops the time-zone field, and simplified() then cleans up the blanks
    // left behind; a format "h:mm:ss t" ends up as "h:mm:ss".
    timeFormat.remove(QLatin1Char('t'));
    return locale.toString(time.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(time.time(), timeFormat.simplified());
}

// The text from the first ":" on, which a change of language keeps after the new label.
QString fromColon(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : text.mid(colon);
}

} // namespace

TForm_Corvane_Principal::TForm_Corvane_Principal(Engine& engine, LanguageManager& languages,
                                                 QWidget* parent)
    : QMainWindow(parent), engine_(engine), languages_(languages) {
    // Object names matter here: the LanguageController and ApplicationMessageHook find parts by
    // objectName, and the language file section is named after the class.
    setObjectName(QStringLiteral("Form_Corvane_Principal"));
    setWindowTitle(DesignedCaption);
    // With CustomizeWindowHint and only these hints, the frame shows a title, a system menu and a
    // close button, but no minimise or maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    FillBackground(client, ToolbarColour);
    setCentralWidget(client);
    // The window size is fixed; every child below is placed at absolute coordinates within
    // ClientWidth by ClientHeight.
    setFixedSize(ClientWidth, ClientHeight);

    buildTopBar(client);

    pageControl_ = new QTabWidget(client);
    pageControl_->setObjectName(QStringLiteral("PageControlMain"));
    pageControl_->setStyleSheet(PageControlStyle(TabSize));
    pageControl_->setGeometry(0, TopBarHeight, ClientWidth,
                              ClientHeight - TopBarHeight - StatusBarHeight);
    // The tab texts set here are the designed captions. The controller translates them through the
    // TabSheet* entries, which it finds as tab pages.
    pageControl_->addTab(buildIPTab(), QStringLiteral("IP Status"));
    pageControl_->addTab(buildSessionsTab(), QStringLiteral("Sessions"));
    pageControl_->addTab(buildLogTab(), QStringLiteral("Log"));

    buildStatusBar(client);
    buildTray();

    // The filter is installed on the application, not the window, so Escape typed in a modal
    // dialog also reaches ApplicationMessageHook.
    qApp->installEventFilter(new EscapeKeyHook(this));
    // The language files must be scanned before StartUp calls chooseStartLanguage, or only English
    // could be chosen.
    languages_.ScanForLangFiles(engine_.folders().appDir);

    // memoLog_ already exists because buildLogTab ran above; the log's lines and clearing reach
    // the view only through these connections.
    connect(&engine_.log(), &EventLog::lineWritten, memoLog_, &QPlainTextEdit::appendPlainText);
    connect(&engine_.log(), &EventLog::viewCleared, memoLog_, &QPlainTextEdit::clear);
    // Engine session grid changes are copied into the table one row at a time by showGridRow.
    connect(&engine_.sessionGrid(), &SessionGrid::rowChanged, this,
            &TForm_Corvane_Principal::showGridRow);
    connect(&engine_, &Engine::exitRequested, this, &TForm_Corvane_Principal::endProgram);
    connect(&engine_, &Engine::errorRaised, this, &TForm_Corvane_Principal::showError);

    // Made only after every listed part exists, because the controller looks each part up by
    // objectName once, in its constructor. LabelTitlewww is listed twice, once for its caption and
    // once for its hint.
    languageController_ =
        new LanguageController(this, languages_,
                               {{QString(), LangProperty::Caption},
                                {QStringLiteral("TabSheetIP"), LangProperty::Caption},
                                {QStringLiteral("TabSheetSessions"), LangProperty::Caption},
                                {QStringLiteral("TabSheetLog"), LangProperty::Caption},
                                {QStringLiteral("LabelIPTitle"), LangProperty::Caption},
                                {QStringLiteral("LabelIPCheck"), LangProperty::Caption},
                                {QStringLiteral("LabelIPException"), LangProperty::Caption},
                                {QStringLiteral("LabelIPError"), LangProperty::Caption},
                                {QStringLiteral("LabelIPUpdate"), LangProperty::Caption},
                                {QStringLiteral("PngSpeedButtonCheckIPNow"), LangProperty::Caption},
                                {QStringLiteral("PngSpeedButtonUsers"), LangProperty::Hint},
                                {QStringLiteral("PngSpeedButtonSettings"), LangProperty::Hint},
                                {QStringLiteral("PngSpeedButtonAbout"), LangProperty::Hint},
                                {QStringLiteral("PngSpeedButtonClose"), LangProperty::Hint},
                                {QStringLiteral("LabelTitlewww"), LangProperty::Caption},
                                {QStringLiteral("LabelTitlewww"), LangProperty::Hint},
                                {QStringLiteral("LabelTitleOstrand"), LangProperty::Caption},
                                {QStringLiteral("ImageLogo"), LangProperty::Hint},
                                {QStringLiteral("CoolTrayIcon"), LangProperty::Hint},
                                {QStringLiteral("Close1"), LangProperty::Caption}});
    languageController_->setObjectName(QStringLiteral("DKLanguageControllerMain"));
    connect(languageController_, &LanguageController::languageChanged, this,
            &TForm_Corvane_Principal::DKLanguageControllerMainLanguageChanged);
    // Runs once after the handler is connected, so the title gets its version and the
    // constant-based texts are set even while English stays in force.
    languageController_->translate();
}

void TForm_Corvane_Principal::buildTopBar(QWidget* client) {
    auto* toolbar = new QWidget(client);
    toolbar->setObjectName(QStringLiteral("ToolBarMain"));
    // The toolbar ends where the brand panel begins: 744 − 214 = 530 pixels wide.
    toolbar->setGeometry(0, 0, ClientWidth - BrandWidth, TopBarHeight);
    FillBackground(toolbar, ToolbarColour);

    const struct {
        const char* name;
        const char* picture;
        const char* hint;
    } buttons[] = {
        {"PngSpeedButtonHTTPServer", "webserver-start", ""},
        {"PngSpeedButtonUsers", "users", "Users accounts"},
        {"PngSpeedButtonSettings", "settings", "Settings"},
        {"PngSpeedButtonAbout", "about", "About"},
        {"PngSpeedButtonClose", "to-tray", "Minimize to systray"},
    };
    QList<QToolButton*> made;
    for (const auto& b : buttons)
        made << MakePictureButton(toolbar, QString::fromLatin1(b.name),
                                  QString::fromLatin1(b.picture), ToolButtonSize, ToolIconSize,
                                  QString::fromLatin1(b.hint));
    // The first four buttons sit side by side at x = 0, 69, 138 and 207. The fifth sits at the
    // toolbar's right edge, 530 − 69 = 461.
    for (int i = 0; i < 4; ++i)
        made[i]->move(i * ToolButtonSize.width(), 0);
    made[4]->move(toolbar->width() - ToolButtonSize.width(), 0);

    // Only the server button is kept, because setWebServerRunning later swaps its icon and tool
    // tip.
    buttonHTTPServer_ = made[0];
    connect(made[0], &QToolButton::clicked, this,
            &TForm_Corvane_Principal::PngSpeedButtonHTTPServerClick);
    connect(made[1], &QToolButton::clicked, this,
            &TForm_Corvane_Principal::PngSpeedButtonUsersClick);
    connect(made[2], &QToolButton::clicked, this,
            &TForm_Corvane_Principal::PngSpeedButtonSettingsClick);
    connect(made[3], &QToolButton::clicked, this,
            &TForm_Corvane_Principal::PngSpeedButtonAboutClick);
    connect(made[4], &QToolButton::clicked, this,
            &TForm_Corvane_Principal::PngSpeedButtonCloseClick);

    auto* brand = new QWidget(client);
    brand->setObjectName(QStringLiteral("PanelBrand"));
    brand->setGeometry(ClientWidth - BrandWidth, 0, BrandWidth, TopBarHeight);
    FillBackground(brand, Qt::white);

    QLabel* title = MakeLabel(brand, QStringLiteral("LabelTitleOstrand"), QStringLiteral("OSTRAND"),
                              LabelFont(16, true), QRect(10, 0, 160, 27));
    SetTextColour(title, FrameColour);

    labelTitlewww_ = new ClickLabel(brand);
    labelTitlewww_->setObjectName(QStringLiteral("LabelTitlewww"));
    labelTitlewww_->setText(WebAddress);
    labelTitlewww_->setFont(LabelFont(9, true));
    labelTitlewww_->setGeometry(10, 26, 160, 17);
    labelTitlewww_->setToolTip(WebSiteHint);
    connect(labelTitlewww_, &ClickLabel::clicked, this,
            &TForm_Corvane_Principal::LabelTitlewwwClick);
    connect(labelTitlewww_, &ClickLabel::mouseMoved, this,
            &TForm_Corvane_Principal::LabelTitlewwwMouseMove);
    connect(labelTitlewww_, &ClickLabel::mouseLeft, this,
            &TForm_Corvane_Principal::LabelTitlewwwMouseLeave);

    auto* logo = new ClickLabel(brand);
    logo->setObjectName(QStringLiteral("ImageLogo"));
    logo->setPixmap(Picture(QStringLiteral("logo"), QSize(35, 40)));
    // 214 − 35 − 8 = 171 places the logo 8 pixels from the panel's right edge.
    logo->setGeometry(BrandWidth - 35 - 8, 3, 35, 40);
    logo->setToolTip(WebSiteHint);
    connect(logo, &ClickLabel::clicked, this, &TForm_Corvane_Principal::ImageLogoClick);
}

QWidget* TForm_Corvane_Principal::buildIPTab() {
    tabSheetIP_ = new QWidget;
    tabSheetIP_->setObjectName(QStringLiteral("TabSheetIP"));

    imageIPStatus_ = new QLabel(tabSheetIP_);
    imageIPStatus_->setObjectName(QStringLiteral("ImageIPStatus"));
    imageIPStatus_->setGeometry(24, 48, 128, 128);

    MakeLabel(tabSheetIP_, QStringLiteral("LabelIPTitle"), QStringLiteral("IP Status:"),
              LabelFont(14), QRect(176, 22, 320, 28));
    QFont statusFont = LabelFont(16, true);
    statusFont.setUnderline(true);
    labelIPStatus_ = MakeLabel(tabSheetIP_, QStringLiteral("LabelIPStatus"),
                               QStringLiteral("CHECKING"), statusFont, QRect(176, 50, 320, 32));

    auto* box = new QFrame(tabSheetIP_);
    box->setObjectName(QStringLiteral("PanelIPTimes"));
    box->setFrameStyle(QFrame::Box | QFrame::Plain);
    SetTextColour(box, ToolbarColour.darker(130));
    box->setGeometry(176, 96, 334, 106);

    const struct {
        const char* caption;
        const char* text;
        const char* value;
        QLabel** label;
    } rows[] = {
        {"LabelIPCheck", "Last IP check:", "LabelLastIPCheck", &labelLastIPCheck_},
        {"LabelIPUpdate", "Last IP update:", "LabelLastIPUpdate", &labelLastIPUpdate_},
        {"LabelIPError", "Last IP error:", "LabelLastIPError", &labelLastIPError_},
        {"LabelIPException", "Last IP exception:", "LabelLastIPException", &labelLastIPException_},
    };
    // Four rows 23 pixels apart at y = 8, 31, 54 and 77; the last one ends at 99, inside the box's
    // 106.
    int y = 8;
    for (const auto& row : rows) {
        MakeLabel(box, QString::fromLatin1(row.caption), QString::fromLatin1(row.text),
                  LabelFont(9), QRect(10, y, 160, 22));
        *row.label = MakeLabel(box, QString::fromLatin1(row.value), QString(), LabelFont(9, true),
                               QRect(172, y, 156, 22));
        y += 23;
    }

    auto* checkNow = new QToolButton(tabSheetIP_);
    checkNow->setObjectName(QStringLiteral("PngSpeedButtonCheckIPNow"));
    checkNow->setText(QStringLiteral("  Check now"));
    checkNow->setIcon(PictureIcon(QStringLiteral("check-now"), QSize(24, 24)));
    checkNow->setIconSize(QSize(24, 24));
    checkNow->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    checkNow->setFont(LabelFont(9, true));
    checkNow->setAutoRaise(true);
    checkNow->setGeometry(516, 164, 186, 40);
    connect(checkNow, &QToolButton::clicked, this,
            &TForm_Corvane_Principal::PngSpeedButtonCheckIPNowClick);

    // The initial look until the first checkout shows its status.
    imageIPStatus_->setPixmap(IPStatusPicture(IPStatusLooks[IPStatusChecking].picture));
    SetTextColour(labelIPStatus_, InitialIPStatusColour);
    return tabSheetIP_;
}

QWidget* TForm_Corvane_Principal::buildSessionsTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetSessions"));

    // The heading row is the grid's header; the 20 session rows follow it.
    stringGridSessions_ =
        new QTableWidget(SessionGrid::RowCount - 1, SessionGrid::ColumnCount, page);
    stringGridSessions_->setObjectName(QStringLiteral("StringGridSessions"));
    // The height is taken from pageControl_, so this tab must be built after pageControl_ got its
    // geometry in the constructor.
    stringGridSessions_->setGeometry(0, 0, ClientWidth - 4,
                                     pageControl_->height() - 4 - TabSize.height());
    stringGridSessions_->setFrameShape(QFrame::NoFrame);
    stringGridSessions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stringGridSessions_->setFont(LabelFont(8));
    // The row header is hidden, but its section sizes below still set every row to GridRowHeight.
    stringGridSessions_->verticalHeader()->hide();
    QHeaderView* rows = stringGridSessions_->verticalHeader();
    rows->setMinimumSectionSize(GridRowHeight);
    rows->setDefaultSectionSize(GridRowHeight);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView* columns = stringGridSessions_->horizontalHeader();
    columns->setFixedHeight(GridRowHeight);
    columns->setFont(LabelFont(8, true));
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < SessionGrid::ColumnCount; ++column)
        stringGridSessions_->setColumnWidth(column, GridColumnWidths[column]);
    return page;
}

QWidget* TForm_Corvane_Principal::buildLogTab() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetLog"));
    const int width = ClientWidth - 4;
    const int height = pageControl_->height() - 4 - TabSize.height();

    memoLog_ = new QPlainTextEdit(page);
    memoLog_->setObjectName(QStringLiteral("MemoLog"));
    memoLog_->setGeometry(0, 0, width, height);
    memoLog_->setFrameShape(QFrame::NoFrame);
    memoLog_->setReadOnly(true);
    memoLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoLog_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Once the view holds this many lines, the oldest ones are dropped from the top as new lines
    // arrive.
    memoLog_->setMaximumBlockCount(EventLog::ViewLines);
    QFont memoFont(QStringLiteral("MS Sans Serif"), 8);
    memoFont.setStyleHint(QFont::SansSerif);
    memoLog_->setFont(memoFont);
    // Double clicks land on the viewport, not on the editor, so the window filters the viewport;
    // eventFilter turns a double click into clearing the log view.
    memoLog_->viewport()->installEventFilter(this);

    // Over the top right corner of the log: a field whose typed characters show as blanks,
    // and the panel it reveals.
    const int right = width - 22;
    editAdminMode_ = new QLineEdit(page);
    editAdminMode_->setObjectName(QStringLiteral("EditAdminMode"));
    editAdminMode_->setFrame(false);
    // With password echo and character 32, each typed character shows as a blank on a white field.
    editAdminMode_->setEchoMode(QLineEdit::Password);
    editAdminMode_->setStyleSheet(
        QStringLiteral("QLineEdit { lineedit-password-character: 32; background: white; }"));
    editAdminMode_->setGeometry(right - 115, 2, 115, 18);
    connect(editAdminMode_, &QLineEdit::textChanged, this,
            &TForm_Corvane_Principal::EditAdminModeChange);

    panelAdmin_ = new QFrame(page);
    panelAdmin_->setObjectName(QStringLiteral("PanelAdmin"));
    panelAdmin_->setFrameStyle(QFrame::Box | QFrame::Plain);
    FillBackground(panelAdmin_, ToolbarColour);
    panelAdmin_->setGeometry(right - 160, 2, 160, 70);
    const struct {
        const char* name;
        const char* caption;
    } boxes[] = {
        {"CheckBoxAdminMode", "Administrator view"},
        {"CheckBoxAdminConnect", "Show connections"},
        {"CheckBoxAdminGET", "Show GET headers"},
    };
    QList<QCheckBox*> made;
    for (const auto& b : boxes) {
        auto* box = new QCheckBox(QString::fromLatin1(b.caption), panelAdmin_);
        box->setObjectName(QString::fromLatin1(b.name));
        box->setFont(LabelFont(8));
        // The three boxes are stacked 21 pixels apart, at y = 3, 24 and 45.
        box->setGeometry(8, 3 + made.size() * 21, 148, 21);
        made << box;
    }
    checkBoxAdminMode_ = made[0];
    connect(made[0], &QCheckBox::toggled, this, &TForm_Corvane_Principal::CheckBoxAdminModeClick);
    connect(made[1], &QCheckBox::toggled, this, &TForm_Corvane_Principal::showConnectionsChanged);
    connect(made[2], &QCheckBox::toggled, this, &TForm_Corvane_Principal::showGetHeadersChanged);
    // Hidden until EditAdminModeChange sees the access code, or until StartUp finds the admin view
    // already on.
    panelAdmin_->hide();
    return page;
}

void TForm_Corvane_Principal::buildStatusBar(QWidget* client) {
    auto* bar = new QWidget(client);
    bar->setObjectName(QStringLiteral("StatusBarMain"));
    bar->setGeometry(0, ClientHeight - StatusBarHeight, ClientWidth, StatusBarHeight);
    bar->setFont(LabelFont(8));
    FillBackground(bar, QColor(0xF0, 0xF0, 0xF0));

    // The first three panels stay empty. Panels 3 to 6 are rewritten later by showIPStatusTexts,
    // setWebServerRunning, setPublicIP and StartUp.
    const QString designed[PanelCount] = {
        QString(),
        QString(),
        QString(),
        QStringLiteral("IP status: Checking"),
        QStringLiteral("Web server: Stopped"),
        QStringLiteral("Public IP: "),
        QStringLiteral("Local IP: "),
    };
    // Like the panels of a status bar, the last one runs past the window's edge.
    int x = 0;
    for (int i = 0; i < PanelCount; ++i) {
        auto* panel = new QLabel(designed[i], bar);
        panel->setObjectName(QStringLiteral("StatusBarMainPanel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setIndent(3);
        // Each panel starts where the previous one ended, so x collects the running sum of
        // PanelWidths.
        panel->setGeometry(x, 1, PanelWidths[i], StatusBarHeight - 1);
        panels_[i] = panel;
        x += PanelWidths[i];
    }
}

void TForm_Corvane_Principal::buildTray() {
    coolTrayIcon_ = new QSystemTrayIcon(ProgramIcon(), this);
    coolTrayIcon_->setObjectName(QStringLiteral("CoolTrayIcon"));
    coolTrayIcon_->setToolTip(QStringLiteral("Corvane  -  ") + WebAddress);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("PopupMenuSysTray"));
    QAction* close1 = menu->addAction(QStringLiteral("Close"));
    close1->setObjectName(QStringLiteral("Close1"));
    connect(close1, &QAction::triggered, this, &TForm_Corvane_Principal::Close1Click);
    coolTrayIcon_->setContextMenu(menu);
    // Offscreen and on desktops without a notification area the program runs without one.
    if (QSystemTrayIcon::isSystemTrayAvailable())
        coolTrayIcon_->show();
}

// The four setters are optional; each click handler and ApplicationMessageHook checks for null
// before using the window or dialog.
void TForm_Corvane_Principal::setUsersWindow(TForm_Corvane_Users* window) {
    users_ = window;
}

void TForm_Corvane_Principal::setInfoWindow(TForm_Corvane_Info* window) {
    info_ = window;
}

void TForm_Corvane_Principal::setSettingsDialog(TForm_Corvane_Settings* dialog) {
    settings_ = dialog;
}

void TForm_Corvane_Principal::setUserEditDialog(TForm_Corvane_UserEdit* dialog) {
    userEdit_ = dialog;
}

void TForm_Corvane_Principal::StartUp() {
    engine_.startUpPrepare();

    // The stored language (from settings) is preferred over the user's default. The returned index
    // is handed to the settings dialog so its list shows the language in force.
    const int languageIndex = languages_.chooseStartLanguage(engine_.settings().language,
                                                             platform::UserDefaultLanguageId());
    if (settings_)
        settings_->setLanguageIndex(languageIndex);
    // Restores the admin panel when the engine's admin view is already on; the access code is not
    // asked for in that case.
    if (engine_.adminView()) {
        checkBoxAdminMode_->setChecked(true);
        panelAdmin_->show();
    }

    // Connected only here, so tray clicks do nothing before start-up. A single or a double click
    // shows the window; the context menu handles the rest.
    connect(coolTrayIcon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                    CoolTrayIconClick();
            });
    pageControl_->setCurrentWidget(tabSheetIP_);

    // The window is moved before it is shown, so it never appears at its default position first.
    placeWindow();
    if (!engine_.settings().startMinimizedTray)
        showFromTray();

    engine_.startUpApply();
    // The first checkout waits in a nested loop, where a Monitor "Exit" may already have ended
    // the program.
    if (shutDown_)
        return;
    // The local IP is only known after startUpApply, so panel 6 is filled only now.
    panels_[6]->setText(LangConst(QStringLiteral("wcb_LocalIP")) + QStringLiteral(": ") +
                        engine_.localIP());
    if (settings_) {
        settings_->ResetPage(1);
        settings_->ResetPage(2);
    }
    showGridHeadings();
}

QString TForm_Corvane_Principal::panelText(int panel) const {
    // An index out of range gives an empty text.
    return panel >= 0 && panel < PanelCount ? panels_[panel]->text() : QString();
}

void TForm_Corvane_Principal::ShowIPStatus(int status) {
    // A status outside the table's range is ignored and the previous look stays.
    if (status < IPStatusChecking || status > IPStatusUnknown)
        return;
    ipStatus_ = status;
    const IPStatusLook& look = IPStatusLooks[status];
    imageIPStatus_->setPixmap(IPStatusPicture(look.picture));
    SetTextColour(labelIPStatus_, look.colour);
    showIPStatusTexts();
}

// Sets only the words, so the language handler can redraw them without touching the picture or the
// colour.
void TForm_Corvane_Principal::showIPStatusTexts() {
    const IPStatusLook& look = IPStatusLooks[ipStatus_];
    labelIPStatus_->setText(constant(look.word));
    panels_[3]->setText(constant(look.panel));
}

void TForm_Corvane_Principal::setLastIPCheck(const QDateTime& time) {
    labelLastIPCheck_->setText(StatusTime(time));
}

void TForm_Corvane_Principal::setLastIPUpdate(const QDateTime& time) {
    labelLastIPUpdate_->setText(StatusTime(time));
}

void TForm_Corvane_Principal::setLastIPError(const QDateTime& time) {
    labelLastIPError_->setText(StatusTime(time));
}

void TForm_Corvane_Principal::setLastIPException(const QDateTime& time) {
    labelLastIPException_->setText(StatusTime(time));
}

void TForm_Corvane_Principal::setPublicIP(const QString& address) {
    // The label comes from the current language; the language handler later swaps it while keeping
    // ": address".
    panels_[5]->setText(LangConst(QStringLiteral("wcb_PublicIP")) + QStringLiteral(": ") + address);
}

void TForm_Corvane_Principal::setWebServerRunning(bool running) {
    // Kept so the language handler can redraw the button and panel 4 in the new language.
    webServerRunning_ = running;
    buttonHTTPServer_->setIcon(
        PictureIcon(running ? QStringLiteral("webserver-stop") : QStringLiteral("webserver-start"),
                    ToolIconSize));
    buttonHTTPServer_->setToolTip(LangConst(running ? QStringLiteral("wcb_StopWebServer")
                                                    : QStringLiteral("wcb_StartWebServer")));
    panels_[4]->setText(LangConst(running ? QStringLiteral("wcb_WebServerStarted")
                                          : QStringLiteral("wcb_WebServerStopped")));
}

void TForm_Corvane_Principal::DKLanguageControllerMainLanguageChanged() {
    // The controller has just reset the title to the designed or translated caption, so the blank
    // and the version are added exactly once per switch.
    setWindowTitle(QLatin1Char(' ') + windowTitle() + QStringLiteral("  ") + ProgramVersion);
    setWebServerRunning(webServerRunning_);
    // fromColon keeps the address shown after the label; with no colon in the text, only the label
    // remains.
    panels_[5]->setText(LangConst(QStringLiteral("wcb_PublicIP")) + fromColon(panels_[5]->text()));
    panels_[6]->setText(LangConst(QStringLiteral("wcb_LocalIP")) + fromColon(panels_[6]->text()));
    showGridHeadings();
    showIPStatusTexts();
}

// Only Date, Port, User and Last are translated; "ID" and "IP" stay fixed.
void TForm_Corvane_Principal::showGridHeadings() {
    stringGridSessions_->setHorizontalHeaderLabels(
        {LangConst(QStringLiteral("wcb_SessionDate")), QStringLiteral("ID"), QStringLiteral("IP"),
         LangConst(QStringLiteral("wcb_SessionPort")), LangConst(QStringLiteral("wcb_SessionUser")),
         LangConst(QStringLiteral("wcb_SessionLast"))});
}

void TForm_Corvane_Principal::PngSpeedButtonHTTPServerClick() {
    EngineSettings& settings = engine_.settings();
    // The setting is flipped before it is applied. webServerButtonClicked is emitted whether or
    // not applying raised an error.
    settings.httpServerActive = !settings.httpServerActive;
    try {
        engine_.ApplySettings(ApplyPart::ApplyWebServer | ApplyPart::ApplySave);
    } catch (const EngineError& e) {
        showError(e.message());
    }
    emit webServerButtonClicked();
}

void TForm_Corvane_Principal::PngSpeedButtonUsersClick() {
    if (users_)
        users_->exec();
}

void TForm_Corvane_Principal::PngSpeedButtonSettingsClick() {
    if (settings_)
        settings_->exec();
}

void TForm_Corvane_Principal::PngSpeedButtonAboutClick() {
    if (info_)
        info_->exec();
}

void TForm_Corvane_Principal::PngSpeedButtonCloseClick() {
    // close() runs closeEvent, which without CloseRequested only hides the window to the tray.
    close();
}

void TForm_Corvane_Principal::PngSpeedButtonCheckIPNowClick() {
    emit checkIPNowRequested();
}

void TForm_Corvane_Principal::MemoLogDblClick() {
    engine_.log().clearView();
}

void TForm_Corvane_Principal::CoolTrayIconClick() {
    showFromTray();
}

void TForm_Corvane_Principal::Close1Click() {
    // endProgram sets CloseRequested, so this close really ends the program.
    endProgram();
}

void TForm_Corvane_Principal::CheckBoxAdminModeClick(bool checked) {
    // Unchecking hides the panel and empties the field, so the code has to be typed again to bring
    // the panel back.
    engine_.setAdminView(checked);
    if (checked)
        return;
    panelAdmin_->hide();
    editAdminMode_->clear();
}

void TForm_Corvane_Principal::EditAdminModeChange() {
    // Without a configured code the panel never shows: an emptied field must not match.
    const QString& code = engine_.serviceAccount().adminAccessCode;
    // The panel shows as soon as the typed text equals the code exactly; nothing hides it again
    // here.
    if (!code.isEmpty() && editAdminMode_->text() == code) {
        panelAdmin_->show();
        panelAdmin_->raise();
    }
}

void TForm_Corvane_Principal::LabelTitlewwwClick() {
    openWebSite();
}

void TForm_Corvane_Principal::ImageLogoClick() {
    openWebSite();
}

void TForm_Corvane_Principal::openWebSite() {
    // An empty address, rejected by WebSiteUrl, opens nothing.
    const QUrl address = WebSiteUrl(engine_.settings().makerWebSite);
    if (!address.isEmpty())
        QDesktopServices::openUrl(address);
}

void TForm_Corvane_Principal::LabelTitlewwwMouseMove() {
    // The hover colour; leaving the label restores the palette's text colour.
    SetTextColour(labelTitlewww_, FrameColour);
}

void TForm_Corvane_Principal::LabelTitlewwwMouseLeave() {
    SetTextColour(labelTitlewww_, QApplication::palette().color(QPalette::WindowText));
}

// Answers Escape by clicking the close button of a visible dialog, found by its objectName.
// Returns whether any button was pressed, which decides whether the key event is swallowed.
bool TForm_Corvane_Principal::ApplicationMessageHook() {
    bool pressed = false;
    const auto press = [&pressed](QWidget* window, const char* button) {
        if (!window || !window->isVisible())
            return;
        if (auto* close = window->findChild<QAbstractButton*>(QString::fromLatin1(button))) {
            close->click();
            pressed = true;
        }
    };
    // The edit dialog opens over the users window and is closed alone.
    press(userEdit_, "PngSpeedButtonCancel");
    if (pressed)
        return true;
    press(info_, "PngSpeedButtonInfoClose");
    press(settings_, "PngSpeedButtonConfigClose");
    press(users_, "PngSpeedButtonCancel");
    return pressed;
}

bool TForm_Corvane_Principal::eventFilter(QObject* watched, QEvent* event) {
    // Only double clicks on the log viewport are swallowed; every other event goes on to
    // QMainWindow.
    if (watched == memoLog_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        MemoLogDblClick();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm_Corvane_Principal::placeWindow() {
    // Without a primary screen, a 1024 by 768 area is assumed.
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->geometry()
                             : QRect(0, 0, 1024, 768);
    IniFile& ini = engine_.engineIni();
    // When Engine.ini stores no position, the window goes to the bottom right: on a 1920 by 1080
    // screen it lands at left 1166 (1920 − 744 − 10) and top 531 (1080 − 504 − 45).
    const int left = ini.readInteger(QStringLiteral("General"), QStringLiteral("Left"),
                                     screen.width() - width() - 10);
    const int top = ini.readInteger(QStringLiteral("General"), QStringLiteral("Top"),
                                    screen.height() - height() - 45);
    move(left, top);
}

void TForm_Corvane_Principal::showFromTray() {
    showNormal();
    // Headless there is no window stack to raise the window in.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return;
    raise();
    activateWindow();
}

void TForm_Corvane_Principal::endProgram() {
    // The flag lets FormCloseQuery allow this close instead of hiding the window to the tray.
    CloseRequested = true;
    close();
}

void TForm_Corvane_Principal::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    FormClose();
}

bool TForm_Corvane_Principal::FormCloseQuery() {
    // Only an explicit end of the program or the end of the system session closes; any other close
    // just hides the window.
    const bool mayClose = CloseRequested || SessionEnding;
    if (!mayClose) {
        hide();
        if (QSystemTrayIcon::isSystemTrayAvailable())
            coolTrayIcon_->show();
    }
    return mayClose;
}

void TForm_Corvane_Principal::FormClose() {
    // closeEvent can run more than once, for example from a tray Close after StartUp has already
    // returned. The flag makes the shutdown happen once, and StartUp also reads it to stop early.
    if (shutDown_)
        return;
    shutDown_ = true;
    try {
        // The window position and the current language are handed to the engine to be saved.
        engine_.shutdown(pos(), languages_.currentLanguage());
    } catch (const EngineError& e) {
        // The program ends all the same; the operator learns why the settings were not saved.
        std::fprintf(stderr, "corvane: %s\n", qPrintable(e.message()));
    }
    // The tray icon is hidden before quitting so it does not linger in the notification area.
    coolTrayIcon_->hide();
    QApplication::quit();
}

void TForm_Corvane_Principal::showGridRow(int row) {
    // Row 0 is the heading row, which showGridHeadings shows in the header; rows beyond the grid
    // are ignored.
    if (row < 1 || row >= SessionGrid::RowCount)
        return;
    for (int column = 0; column < SessionGrid::ColumnCount; ++column) {
        const QString text = engine_.sessionGrid().cell(column, row);
        // The cells have no items at first; each one is created the first time its row is shown.
        QTableWidgetItem* item = stringGridSessions_->item(row - 1, column);
        if (!item)
            stringGridSessions_->setItem(row - 1, column, new QTableWidgetItem(text));
        else
            item->setText(text);
    }
}

void TForm_Corvane_Principal::showError(const QString& message) {
    std::fprintf(stderr, "corvane: %s\n", qPrintable(message));
    auto* box = new QMessageBox(QMessageBox::Critical, QStringLiteral("Corvane"), message,
                                QMessageBox::Ok, this);
    // The box deletes itself when closed. open() returns at once, so an error raised inside a
    // nested loop does not block its caller.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
