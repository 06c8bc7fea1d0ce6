#pragma once

#include <QMainWindow>
#include <array>

class ClickLabel;
class Engine;
class LanguageController;
class LanguageManager;
class QCheckBox;
class QDateTime;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSystemTrayIcon;
class QTabWidget;
class QTableWidget;
class QToolButton;
class TForm_Corvane_Info;
class TForm_Corvane_Settings;
class TForm_Corvane_UserEdit;
class TForm_Corvane_Users;

// The operator's main window: it lives in the tray, shows the IP status, the web sessions and
// the log, opens the other windows, and drives the engine's start-up and shutdown. Closing it
// only hides it unless the program is ending.
class TForm_Corvane_Principal : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 711;
    static constexpr int ClientHeight = 334;
    static constexpr int PanelCount = 7;
    static constexpr std::array<int, PanelCount> PanelWidths{1, 110, 10, 150, 150, 150, 150};
    static constexpr std::array<int, 6> GridColumnWidths{128, 116, 110, 45, 128, 128};
    static constexpr int GridRowHeight = 18;

    // The IP status numbers, kept with the status label so a new language can show it again.
    enum IPStatus {
        IPStatusChecking = 0,
        IPStatusUpdated = 1,
        IPStatusException = 2,
        IPStatusError = 3,
        IPStatusUnknown = 4,
    };

    TForm_Corvane_Principal(Engine& engine, LanguageManager& languages, QWidget* parent = nullptr);

    // The windows the toolbar shows and the Escape key closes; they are made after this one.
    // True once the shutdown has run, possibly from inside StartUp's nested waits.
    bool hasShutDown() const { return shutDown_; }

    void setUsersWindow(TForm_Corvane_Users* window);
    void setInfoWindow(TForm_Corvane_Info* window);
    void setSettingsDialog(TForm_Corvane_Settings* dialog);
    void setUserEditDialog(TForm_Corvane_UserEdit* dialog);

    // Runs once, after all windows exist and before the message loop.
    void StartUp();

    bool CloseRequested = false;
    bool SessionEnding = false;

    int ipStatus() const { return ipStatus_; }
    bool webServerRunning() const { return webServerRunning_; }
    QString panelText(int panel) const;

public slots:
    // What the IP checkout shows: the status (picture, word, colour, panel 3), the times of its
    // last events and the public address (panel 5).
    void ShowIPStatus(int status);
    void setLastIPCheck(const QDateTime& time);
    void setLastIPUpdate(const QDateTime& time);
    void setLastIPError(const QDateTime& time);
    void setLastIPException(const QDateTime& time);
    void setPublicIP(const QString& address);
    // What the web server shows: the button's picture and hint, and panel 4.
    void setWebServerRunning(bool running);
    // An error no caller can handle: shown without blocking, so a headless program goes on.
    void showError(const QString& message);
    // The tray menu's "Close" and a Monitor "Exit" message: end the program in order.
    void endProgram();

signals:
    // "Check now": one checkout at once.
    void checkIPNowRequested();
    // The web server button was clicked; the wanted state is already inverted and applied.
    void webServerButtonClicked();
    // The administrator boxes that the request threads read.
    void showConnectionsChanged(bool on);
    void showGetHeadersChanged(bool on);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void PngSpeedButtonHTTPServerClick();
    void PngSpeedButtonUsersClick();
    void PngSpeedButtonSettingsClick();
    void PngSpeedButtonAboutClick();
    void PngSpeedButtonCloseClick();
    void PngSpeedButtonCheckIPNowClick();
    void MemoLogDblClick();
    void CoolTrayIconClick();
    void Close1Click();
    void CheckBoxAdminModeClick(bool checked);
    void EditAdminModeChange();
    void LabelTitlewwwClick();
    void ImageLogoClick();
    void LabelTitlewwwMouseMove();
    void LabelTitlewwwMouseLeave();
    void DKLanguageControllerMainLanguageChanged();

private:
    friend class EscapeKeyHook;

    void buildTopBar(QWidget* client);
    QWidget* buildIPTab();
    QWidget* buildSessionsTab();
    QWidget* buildLogTab();
    void buildStatusBar(QWidget* client);
    void buildTray();

    // The application-wide Escape key: closes the open dialogs by their own buttons. True when
    // it did, so the key goes no further.
    bool ApplicationMessageHook();
    bool FormCloseQuery();
    void FormClose();
    void placeWindow();
    void showFromTray();
    void showGridRow(int row);
    void showGridHeadings();
    void showIPStatusTexts();
    void openWebSite();

    Engine& engine_;
    LanguageManager& languages_;
    LanguageController* languageController_ = nullptr;
    TForm_Corvane_Users* users_ = nullptr;
    TForm_Corvane_Info* info_ = nullptr;
    TForm_Corvane_Settings* settings_ = nullptr;
    TForm_Corvane_UserEdit* userEdit_ = nullptr;

    QToolButton* buttonHTTPServer_ = nullptr;
    ClickLabel* labelTitlewww_ = nullptr;
    QTabWidget* pageControl_ = nullptr;
    QWidget* tabSheetIP_ = nullptr;
    QLabel* imageIPStatus_ = nullptr;
    QLabel* labelIPStatus_ = nullptr;
    QLabel* labelLastIPCheck_ = nullptr;
    QLabel* labelLastIPUpdate_ = nullptr;
    QLabel* labelLastIPError_ = nullptr;
    QLabel* labelLastIPException_ = nullptr;
    QTableWidget* stringGridSessions_ = nullptr;
    QPlainTextEdit* memoLog_ = nullptr;
    QLineEdit* editAdminMode_ = nullptr;
    QFrame* panelAdmin_ = nullptr;
    QCheckBox* checkBoxAdminMode_ = nullptr;
    std::array<QLabel*, PanelCount> panels_{};
    QSystemTrayIcon* coolTrayIcon_ = nullptr;

    int ipStatus_ = IPStatusChecking;
    bool webServerRunning_ = false;
    bool shutDown_ = false;
};
