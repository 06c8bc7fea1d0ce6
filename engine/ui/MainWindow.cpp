#include "MainWindow.h"

#include "core/Engine.h"
#include "core/EngineError.h"
#include "ui/LangConst.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cstdio>

TForm_Corvane_Principal::TForm_Corvane_Principal(Engine& engine, QWidget* parent)
    : QMainWindow(parent), engine_(engine) {
    setObjectName(QStringLiteral("Form_Corvane_Principal"));
    setWindowTitle(QStringLiteral(" Ostrand - Corvane  ::  ") + ProgramVersion);

    pageControl_ = new QTabWidget(this);
    pageControl_->setObjectName(QStringLiteral("PageControlMain"));

    tabSheetIP_ = new QWidget(pageControl_);
    tabSheetIP_->setObjectName(QStringLiteral("TabSheetIP"));
    pageControl_->addTab(tabSheetIP_, QStringLiteral("IP Status"));

    stringGridSessions_ = new QTableWidget(SessionGrid::RowCount - 1, SessionGrid::ColumnCount);
    stringGridSessions_->setObjectName(QStringLiteral("StringGridSessions"));
    stringGridSessions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    stringGridSessions_->verticalHeader()->hide();
    auto* tabSheetSessions = new QWidget(pageControl_);
    tabSheetSessions->setObjectName(QStringLiteral("TabSheetSessions"));
    auto* sessionsLayout = new QVBoxLayout(tabSheetSessions);
    sessionsLayout->addWidget(stringGridSessions_);
    pageControl_->addTab(tabSheetSessions, QStringLiteral("Sessions"));

    memoLog_ = new QPlainTextEdit;
    memoLog_->setObjectName(QStringLiteral("MemoLog"));
    memoLog_->setReadOnly(true);
    memoLog_->setMaximumBlockCount(EventLog::ViewLines);
    auto* tabSheetLog = new QWidget(pageControl_);
    tabSheetLog->setObjectName(QStringLiteral("TabSheetLog"));
    auto* logLayout = new QVBoxLayout(tabSheetLog);
    logLayout->addWidget(memoLog_);
    pageControl_->addTab(tabSheetLog, QStringLiteral("Log"));

    setCentralWidget(pageControl_);
    panelLocalIP_ = new QLabel;
    panelLocalIP_->setObjectName(QStringLiteral("PanelLocalIP"));
    statusBar()->addPermanentWidget(panelLocalIP_);
    setFixedSize(ClientWidth, ClientHeight);

    // Offscreen and on desktops without a notification area there is no tray: the program
    // then runs without one.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        coolTrayIcon_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
        coolTrayIcon_->setObjectName(QStringLiteral("CoolTrayIcon"));
        coolTrayIcon_->setToolTip(QStringLiteral("Corvane"));
        auto* menu = new QMenu(this);
        QAction* close1 = menu->addAction(QStringLiteral("Close"));
        close1->setObjectName(QStringLiteral("Close1"));
        connect(close1, &QAction::triggered, this, &TForm_Corvane_Principal::endProgram);
        coolTrayIcon_->setContextMenu(menu);
        coolTrayIcon_->show();
    }

    connect(&engine_.log(), &EventLog::lineWritten, memoLog_, &QPlainTextEdit::appendPlainText);
    connect(&engine_.log(), &EventLog::viewCleared, memoLog_, &QPlainTextEdit::clear);
    connect(&engine_.sessionGrid(), &SessionGrid::rowChanged, this,
            &TForm_Corvane_Principal::showGridRow);
    connect(&engine_, &Engine::exitRequested, this, &TForm_Corvane_Principal::endProgram);
    connect(&engine_, &Engine::errorRaised, this, &TForm_Corvane_Principal::showError);
}

void TForm_Corvane_Principal::StartUp() {
    engine_.startUpPrepare();

    if (coolTrayIcon_)
        connect(coolTrayIcon_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger ||
                        reason == QSystemTrayIcon::DoubleClick)
                        showFromTray();
                });
    pageControl_->setCurrentWidget(tabSheetIP_);

    placeWindow();
    if (!engine_.settings().startMinimizedTray)
        showFromTray();

    engine_.startUpApply();
    panelLocalIP_->setText(LangConst(QStringLiteral("wcb_LocalIP")) + QStringLiteral(": ") +
                           engine_.localIP());

    stringGridSessions_->setHorizontalHeaderLabels(
        {LangConst(QStringLiteral("wcb_SessionDate")), QStringLiteral("ID"), QStringLiteral("IP"),
         LangConst(QStringLiteral("wcb_SessionPort")), LangConst(QStringLiteral("wcb_SessionUser")),
         LangConst(QStringLiteral("wcb_SessionLast"))});
}

void TForm_Corvane_Principal::placeWindow() {
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->geometry()
                             : QRect(0, 0, 1024, 768);
    IniFile& ini = engine_.engineIni();
    const int left = ini.readInteger(QStringLiteral("General"), QStringLiteral("Left"),
                                     screen.width() - width() - 10);
    const int top = ini.readInteger(QStringLiteral("General"), QStringLiteral("Top"),
                                    screen.height() - height() - 45);
    move(left, top);
}

void TForm_Corvane_Principal::showFromTray() {
    showNormal();
    raise();
    activateWindow();
}

void TForm_Corvane_Principal::endProgram() {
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
    const bool mayClose = CloseRequested || SessionEnding;
    if (!mayClose)
        hide();
    return mayClose;
}

void TForm_Corvane_Principal::FormClose() {
    if (shutDown_)
        return;
    shutDown_ = true;
    try {
        engine_.shutdown(pos(), BuiltInLanguage);
    } catch (const EngineError& e) {
        // The program ends all the same; the operator learns why the settings were not saved.
        std::fprintf(stderr, "corvane: %s\n", qPrintable(e.message()));
    }
    if (coolTrayIcon_)
        coolTrayIcon_->hide();
    QApplication::quit();
}

void TForm_Corvane_Principal::showGridRow(int row) {
    if (row < 1 || row >= SessionGrid::RowCount)
        return;
    for (int column = 0; column < SessionGrid::ColumnCount; ++column) {
        const QString text = engine_.sessionGrid().cell(column, row);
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
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
