#pragma once

#include <QMainWindow>

class Engine;
class QLabel;
class QPlainTextEdit;
class QSystemTrayIcon;
class QTabWidget;
class QTableWidget;

// The operator's main window: it lives in the tray, shows the log and the sessions, and drives
// the engine's start-up and shutdown. Closing it only hides it unless the program is ending.
class TForm_Corvane_Principal : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 711;
    static constexpr int ClientHeight = 334;

    explicit TForm_Corvane_Principal(Engine& engine, QWidget* parent = nullptr);

    // Runs once, after all windows exist and before the message loop.
    void StartUp();

    bool CloseRequested = false;
    bool SessionEnding = false;

    // The tray menu's "Close" and a Monitor "Exit" message: end the program in order.
    void endProgram();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool FormCloseQuery();
    void FormClose();
    void placeWindow();
    void showFromTray();
    void showGridRow(int row);
    void showError(const QString& message);

    Engine& engine_;
    QTabWidget* pageControl_ = nullptr;
    QWidget* tabSheetIP_ = nullptr;
    QPlainTextEdit* memoLog_ = nullptr;
    QTableWidget* stringGridSessions_ = nullptr;
    QLabel* panelLocalIP_ = nullptr;
    QSystemTrayIcon* coolTrayIcon_ = nullptr;
    bool shutDown_ = false;
};
