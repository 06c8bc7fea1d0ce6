/*
 * Drives the users window and the user edit dialog through real widget events against a substitute
 * update service, then checks the commands the service received, the message boxes raised, the
 * captions and the local accounts left behind. The fixture builds the engine and each window in
 * the program's order, links them, and runs StartUp, whose user load is the service's first
 * request, so commandsAfterStartUp skips request 0. Message boxes go through a hook that records
 * their text and returns at once. Steps inside a modal window run from zero-delay single-shot
 * timers, because the click that opens such a window returns only after it closes.
 */
#include "accounts/UsersWindow.h"
#include "UsersFixture.h"
#include "WindowFixture.h"
#include "accounts/MessageBoxHook.h"
#include "accounts/ServiceUsers.h"
#include "accounts/UserEditDialog.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using Fault = SubstituteService::Fault;

// The program's windows, the users window and the edit dialog among them, on an installation
// whose update service is a substitute. Message boxes are answered at once and remembered.
class UsersWindowTest : public WindowTest {
protected:
    // The service is started before any window exists, so its base URL is known when Engine.ini is
    // written; the hook keeps each box's text in order and ignores the icon.
    void SetUp() override {
        WindowTest::SetUp();
        service.start();
        SetMessageBoxHook([this](QMessageBox::Icon, const QString& text) { boxes << text; });
    }

    void TearDown() override {
        // The hook's lambda captures this fixture, so it is removed before anything is torn down.
        SetMessageBoxHook({});
        // The main window is closed through its own Close1 action unless a close was already
        // requested.
        if (main && !main->CloseRequested)
            main->findChild<QAction*>(QStringLiteral("Close1"))->trigger();
        userEdit.reset();
        // users was built with a reference to serviceUsers, so it is destroyed first.
        users.reset();
        serviceUsers.reset();
        WindowTest::TearDown();
    }

    // The windows made in the program's order; start-up loads the service's users.
    void startWithUsers() {
        // StartMinimizedTray=0 and the substitute's URL as IPServer are written before the Engine
        // is constructed from this folder, so start-up loads users from the substitute.
        writeEngineIni("[General]\nStartMinimizedTray=0\n[IPCheck]\nIPServer=" +
                       QByteArray::fromStdString(service.baseUrl()) + "\n");
        engine = std::make_unique<Engine>(appDir(), root.file(QStringLiteral("data")));
        languages = std::make_unique<LanguageManager>(LangConstants());
        serviceUsers = std::make_unique<ServiceUsers>(*engine);
        main = std::make_unique<TForm_Corvane_Principal>(*engine, *languages);
        users = std::make_unique<TForm_Corvane_Users>(*engine, *serviceUsers, *languages);
        info = std::make_unique<TForm_Corvane_Info>(*engine, *languages);
        settings = std::make_unique<TForm_Corvane_Settings>(*engine, *languages);
        userEdit = std::make_unique<TForm_Corvane_UserEdit>(*engine, *languages);
        // The links are made before StartUp so that start-up and the toolbar buttons find every
        // window.
        main->setUsersWindow(users.get());
        main->setInfoWindow(info.get());
        main->setSettingsDialog(settings.get());
        main->setUserEditDialog(userEdit.get());
        // The users window opens this same dialog for Edit and for a double click.
        users->setUserEditDialog(userEdit.get());
        main->StartUp();
    }

    // A missing part is reported with its object name, and the null pointer is still returned to
    // the caller.
    template <typename T = QWidget> T* usersPart(const char* name) const {
        T* part = users->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(part) << name;
        return part;
    }
    template <typename T = QWidget> T* editPart(const char* name) const {
        T* part = userEdit->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(part) << name;
        return part;
    }
    QTableWidget* serverList() const {
        return usersPart<QTableWidget>("ValueListEditorUsersServer");
    }
    QTableWidget* localList() const { return usersPart<QTableWidget>("ValueListEditorUsersLocal"); }
    void click(const char* button) const { usersPart<QToolButton>(button)->click(); }
    void showTab(const char* page) const {
        usersPart<QTabWidget>("PageControlUsers")->setCurrentWidget(usersPart(page));
    }
    void type(const QString& name, const QString& password) const {
        usersPart<QLineEdit>("EditUser")->setText(name);
        usersPart<QLineEdit>("EditPass")->setText(password);
    }

    // The events of an operator's double click on a row's name.
    static void doubleClick(QTableWidget* list, int row) {
        QWidget* cells = list->viewport();
        // The centre of column 0's cell, in viewport coordinates, where the mouse events are
        // delivered.
        const QPoint at = list->visualItemRect(list->item(row, 0)).center();
        QTest::mousePress(cells, Qt::LeftButton, {}, at);
        QTest::mouseRelease(cells, Qt::LeftButton, {}, at);
        QTest::mousePress(cells, Qt::LeftButton, {}, at);
        QTest::mouseDClick(cells, Qt::LeftButton, {}, at);
        QTest::mouseRelease(cells, Qt::LeftButton, {}, at);
    }

    // Every row is expected to have an item in that column.
    static QStringList column(QTableWidget* list, int column) {
        QStringList texts;
        for (int row = 0; row < list->rowCount(); ++row)
            texts << list->item(row, column)->text();
        return texts;
    }
    static QStringList titles(QTableWidget* list) {
        return {list->horizontalHeaderItem(0)->text(), list->horizontalHeaderItem(1)->text()};
    }

    // The commands the service received after start-up's load.
    QStringList commandsAfterStartUp() const { return Commands(service, 1); }

    // Read from the engine's account model rather than the table, so a test can compare the model
    // with what the list shows.
    QStringList localNames() const {
        QStringList names;
        for (const LocalAccount& account : engine->localAccounts().accounts())
            names << account.name;
        return names;
    }

    bool logsIn(const QString& name, const QString& password) const {
        return engine->localAccounts().VerifyLocalAccount(name, password);
    }

    SubstituteService service;
    std::unique_ptr<ServiceUsers> serviceUsers;
    std::unique_ptr<TForm_Corvane_Users> users;
    std::unique_ptr<TForm_Corvane_UserEdit> userEdit;
    // The texts the hook recorded since the last clear, in the order the boxes were raised.
    QStringList boxes;
};

TEST_F(UsersWindowTest, LaidOutAsDesignedWithoutAnyPasswordInClear) {
    const QString shortPassword = QStringLiteral("x");
    const QString longPassword = QStringLiteral("a-much-longer-password-123");
    service.addUser("ann", shortPassword.toStdString());
    service.addUser("bob", longPassword.toStdString());
    startWithUsers();
    users->show();

    // The caption begins with a blank.
    EXPECT_EQ(users->windowTitle(), QStringLiteral(" Users accounts  ::  Corvane -  Ostrand"));
    // Neither a close button nor a system menu, so the window is left through Accept or Cancel.
    EXPECT_FALSE(users->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(users->windowFlags() & Qt::WindowSystemMenuHint);
    auto* tabs = usersPart<QTabWidget>("PageControlUsers");
    EXPECT_EQ(tabs->currentWidget(), usersPart("TabSheetUsersServer"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Server users"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Local users"));
    EXPECT_EQ(usersPart<QLabel>("LabelUser")->text(), QStringLiteral("User"));
    EXPECT_EQ(usersPart<QLabel>("LabelPass")->text(), QStringLiteral("Password"));
    EXPECT_EQ(usersPart<QLineEdit>("EditPass")->echoMode(), QLineEdit::Password);

    // Each row pairs a button's object name with its expected tooltip.
    const char* const hints[][2] = {
        {"PngSpeedButtonAddUser", "Add user"},
        {"PngSpeedButtonEditUser", "Edit user"},
        {"PngSpeedButtonDeleteUser", "Delete user"},
        {"PngSpeedButtonLoadServerUsers", "Reload server web users list"},
        {"PngSpeedButtonApply", "Accept"},
        {"PngSpeedButtonCancel", "Cancel"},
    };
    for (const auto& h : hints) {
        EXPECT_EQ(usersPart(h[0])->toolTip(), QString::fromLatin1(h[1])) << h[0];
        EXPECT_FALSE(usersPart<QToolButton>(h[0])->icon().isNull()) << h[0];
    }

    // Start-up loaded the service's users; the local list holds the seeded account.
    EXPECT_EQ(column(serverList(), 0), QStringList({"ann", "bob"}));
    EXPECT_EQ(column(localList(), 0), QStringList({"admin"}));
    for (QTableWidget* list : {serverList(), localList()}) {
        EXPECT_EQ(titles(list), QStringList({"User", "Password"}));
        for (const QString& mask : column(list, 1))
            EXPECT_EQ(mask, TForm_Corvane_Users::PasswordMask) << "the same for every length";
        EXPECT_FALSE(list->item(0, 1)->flags() & Qt::ItemIsEditable);
        for (int row = 0; row < list->rowCount(); ++row) {
            // No name cell equals any of these three strings and no password cell contains one.
            for (const QString& password : {shortPassword, longPassword, QStringLiteral("pass")})
                EXPECT_FALSE(list->item(row, 0)->text() == password ||
                             list->item(row, 1)->text().contains(password));
        }
    }

    EXPECT_EQ(userEdit->windowTitle(), QStringLiteral(" Edit user  ::  Corvane"));
    EXPECT_EQ(editPart<QLabel>("LabelUser")->text(), QStringLiteral("User"));
    // The edit dialog's password label reads "Change password", unlike the users window's
    // "Password".
    EXPECT_EQ(editPart<QLabel>("LabelPass")->text(), QStringLiteral("Change password"));
    EXPECT_EQ(editPart<QLineEdit>("EditPass")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(editPart("PngSpeedButtonApply")->toolTip(), QStringLiteral("Accept"));
    EXPECT_EQ(editPart("PngSpeedButtonCancel")->toolTip(), QStringLiteral("Cancel"));
}

TEST_F(UsersWindowTest, AcceptInTheWindowOpenedFromTheToolbarSendsTheChangesInOrder) {
    service.addUser("A", "a");
    service.addUser("B", "b");
    startWithUsers();

    // Filled inside the timers and checked only after the modal window has closed.
    bool modal = false;
    QString nameInDialog;
    bool nameReadOnly = false;
    bool passwordFocused = false;
    // Runs once the users window's modal loop is running, since the toolbar click below returns
    // only when that window closes.
    QTimer::singleShot(0, [&] {
        modal = QApplication::activeModalWidget() == users.get();
        // Row 1 is remembered from the start: Delete takes A.
        click("PngSpeedButtonDeleteUser");
        ASSERT_EQ(column(serverList(), 0), QStringList({"B"}));

        // A double click on B opens the edit dialog; a new password is typed there.
        QTimer::singleShot(0, [&] {
            nameInDialog = editPart<QLineEdit>("EditUser")->text();
            nameReadOnly = editPart<QLineEdit>("EditUser")->isReadOnly();
            passwordFocused = userEdit->focusWidget() == editPart("EditPass");
            QTest::keyClicks(editPart("EditPass"), QStringLiteral("b-new"));
            editPart<QToolButton>("PngSpeedButtonApply")->click();
        });
        doubleClick(serverList(), 0);

        // Add checks the name with the service at once (testuser C), while deletion, edit and
        // addition are held and sent in list order only on Accept.
        type(QStringLiteral("C"), QStringLiteral("c"));
        click("PngSpeedButtonAddUser");
        ASSERT_EQ(column(serverList(), 0), QStringList({"B", "C"}));
        click("PngSpeedButtonApply");
    });
    mainPart<QToolButton>("PngSpeedButtonUsers")->click();

    EXPECT_TRUE(modal);
    EXPECT_EQ(nameInDialog, QStringLiteral("B"));
    EXPECT_TRUE(nameReadOnly);
    EXPECT_TRUE(passwordFocused);
    EXPECT_FALSE(users->isVisible());
    EXPECT_EQ(commandsAfterStartUp(),
              QStringList({"testuser C", "deluser A", "edituser B", "adduser C"}));
    ASSERT_EQ(service.requests("edituser").size(), 1u);
    // The edit carries the password typed into the dialog.
    EXPECT_EQ(service.requests("edituser").front().params.at("pass"), "b-new");
    EXPECT_TRUE(boxes.isEmpty());
    // Accept empties both typed fields of the window and the dialog's password field.
    EXPECT_TRUE(usersPart<QLineEdit>("EditUser")->text().isEmpty());
    EXPECT_TRUE(usersPart<QLineEdit>("EditPass")->text().isEmpty());
    EXPECT_TRUE(editPart<QLineEdit>("EditPass")->text().isEmpty());
}

TEST_F(UsersWindowTest, AFailingDeletionShowsItsBoxInTheLanguageInForceThenReloads) {
    const struct {
        int language;
        QString text;
    } cases[] = {
        {1033, "Error when deleting user"},
        {1031, "Fehler beim Löschen des Benutzers"},
        {3082, "Error al eliminar el usuario"},
    };
    service.addUser("A", "a");
    service.addUser("B", "b");
    // Every deletion fails, so each round ends with a box and a reload.
    service.setFault("deluser", Fault::NoCode);
    startWithUsers();
    // The same deletion is tried in each language; each failure hides the window and reloads the
    // service's list, so A is back for the next round.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        languages->setCurrentLanguage(c.language);
        boxes.clear();
        users->show();
        click("PngSpeedButtonDeleteUser");
        click("PngSpeedButtonApply");
        EXPECT_EQ(boxes, QStringList({c.text}));
        EXPECT_FALSE(users->isVisible());
        EXPECT_EQ(column(serverList(), 0), QStringList({"A", "B"}));
    }
    // Each round sends one deletion of A followed by one getusers reload.
    EXPECT_EQ(commandsAfterStartUp(), QStringList({"deluser A", "getusers", "deluser A", "getusers",
                                                   "deluser A", "getusers"}));
}

TEST_F(UsersWindowTest, TheLimitAndAServiceTakenNameShowTheirBoxesAndSendNoAdd) {
    service.addUser("ann", "a");
    // With ann that makes ten users on the service.
    for (int i = 0; i < 9; ++i)
        service.addUser("user" + std::to_string(i), "pw");
    startWithUsers();
    users->show();

    // ann is removed from the list first, yet adding ann is still refused because the service is
    // asked about the name and still has it.
    type(QStringLiteral("ann"), QStringLiteral("pw"));
    click("PngSpeedButtonDeleteUser");
    click("PngSpeedButtonAddUser");
    EXPECT_EQ(boxes, QStringList({"User name already in use. Please choose another name."}));
    EXPECT_EQ(serverList()->rowCount(), 9);

    boxes.clear();
    // dora passes the service's check and fills the list to ten rows.
    type(QStringLiteral("dora"), QStringLiteral("pw"));
    click("PngSpeedButtonAddUser");
    ASSERT_EQ(serverList()->rowCount(), 10);
    // With ten rows the add is refused by the limit box without any request: only the two testuser
    // commands were sent.
    type(QStringLiteral("eve"), QStringLiteral("pw"));
    click("PngSpeedButtonAddUser");
    EXPECT_EQ(boxes, QStringList({"The maximum number of user has been reached"}));
    EXPECT_EQ(serverList()->rowCount(), 10);
    EXPECT_EQ(commandsAfterStartUp(), QStringList({"testuser ann", "testuser dora"}));
    // The fields keep what was typed.
    EXPECT_EQ(usersPart<QLineEdit>("EditUser")->text(), QStringLiteral("eve"));
}

TEST_F(UsersWindowTest, NamesEditedInPlaceKeepTheListsRules) {
    startWithUsers();
    users->show();
    // Local accounts are checked here without any request to the service.
    showTab("TabSheetUsersLocal");
    type(QStringLiteral("guard"), QStringLiteral("g-pw"));
    click("PngSpeedButtonAddUser");
    ASSERT_EQ(column(localList(), 0), QStringList({"admin", "guard"}));

    // Applied in order on row 1: the upper-case duplicate of admin and the name holding "=" are
    // refused and leave guard, then watch renames it.
    const struct {
        const char* typed;
        QStringList boxes;
        QStringList names;
    } cases[] = {
        {"ADMIN", {"A user named \"ADMIN\" is already in the list"}, {"admin", "guard"}},
        {"a=b", {"A user name cannot hold \"=\""}, {"admin", "guard"}},
        {"watch", {}, {"admin", "watch"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        boxes.clear();
        // The list's own editor, as the operator types into the cell.
        localList()->setCurrentCell(1, 0);
        localList()->editItem(localList()->item(1, 0));
        QLineEdit* editor = nullptr;
        // Only the visible line edit is the open editor; the viewport can hold other line edits.
        for (QLineEdit* open : localList()->viewport()->findChildren<QLineEdit*>())
            editor = open->isVisible() ? open : editor;
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QString::fromLatin1(c.typed));
        // Return commits the editor's text to the cell.
        QTest::keyClick(editor, Qt::Key_Return);
        // Done once the refusal is shown, or the model holds the new name.
        QTRY_VERIFY(boxes == c.boxes && localNames() == c.names);
        EXPECT_EQ(column(localList(), 0), c.names);
    }
    // The renamed account keeps guard's password, and the old name no longer logs in.
    EXPECT_TRUE(logsIn(QStringLiteral("watch"), QStringLiteral("g-pw")));
    EXPECT_FALSE(logsIn(QStringLiteral("guard"), QStringLiteral("g-pw")));
}

TEST_F(UsersWindowTest, ButtonsEditsAndTheEditDialogDoNothingWhileARequestWaits) {
    service.addUser("ann", "a");
    startWithUsers();
    users->show();
    userEdit->show();
    // From here the service never answers testuser, so an add stays waiting with
    // UsersRequestActive set.
    service.setFault("testuser", Fault::Silent);

    bool tried = false;
    // Polls every 5 ms while Add waits for its reply, and acts only once the engine flags a users
    // request as active.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!engine->UsersRequestActive)
            return;
        poll.stop();
        tried = true;
        // Every button, Escape, an in-place rename and both dialog buttons are tried while the
        // request waits.
        for (const char* button :
             {"PngSpeedButtonAddUser", "PngSpeedButtonEditUser", "PngSpeedButtonDeleteUser",
              "PngSpeedButtonLoadServerUsers", "PngSpeedButtonApply", "PngSpeedButtonCancel"})
            click(button);
        QTest::keyClick(users.get(), Qt::Key_Escape);
        serverList()->item(0, 0)->setText(QStringLiteral("zed"));
        editPart<QToolButton>("PngSpeedButtonApply")->click();
        editPart<QToolButton>("PngSpeedButtonCancel")->click();
        // Neither Cancel nor Escape closed a window during the wait.
        EXPECT_TRUE(users->isVisible());
        EXPECT_TRUE(userEdit->isVisible());
        // The name typed into the list is taken back once the edit is handled.
        QTRY_COMPARE(serverList()->item(0, 0)->text(), QStringLiteral("ann"));
        // Faults are cleared after the attempt.
        service.clearFaults();
    });
    poll.start(5);
    type(QStringLiteral("dora"), QStringLiteral("d"));
    // Returns once the add has been handled; the poll runs while it waits.
    click("PngSpeedButtonAddUser");

    EXPECT_TRUE(tried);
    EXPECT_TRUE(users->isVisible());
    // Only the waiting add took effect: dora is listed, and no other command was sent.
    EXPECT_EQ(column(serverList(), 0), QStringList({"ann", "dora"}));
    EXPECT_EQ(commandsAfterStartUp(), QStringList({"testuser dora"}));
    EXPECT_TRUE(boxes.isEmpty());
    // The dialog was shown by hand, so it is hidden by hand too.
    userEdit->hide();
}

TEST_F(UsersWindowTest, EscapeClosesTheEditDialogAloneThenCancelsTheUsersWindow) {
    startWithUsers();
    bool editClosedAlone = false;
    bool usersClosed = false;
    // Runs inside the users window's modal loop opened by the toolbar click below.
    QTimer::singleShot(0, [&] {
        showTab("TabSheetUsersLocal");
        type(QStringLiteral("guard"), QStringLiteral("g-pw"));
        click("PngSpeedButtonAddUser");
        // Row 1 is guard, the account just added; Edit opens it in the dialog.
        localList()->setCurrentCell(1, 0);
        QTimer::singleShot(0, [&] {
            // Escape goes to the active modal widget, which is the edit dialog while its loop
            // runs.
            QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
            editClosedAlone = !userEdit->isVisible() && users->isVisible();
            // Should Escape fail, the test must not wait for ever.
            userEdit->done(QDialog::Rejected);
        });
        click("PngSpeedButtonEditUser");
        // Escape on the list, once the dialog has closed, cancels the users window.
        QTest::keyClick(localList(), Qt::Key_Escape);
        usersClosed = !users->isVisible();
    });
    mainPart<QToolButton>("PngSpeedButtonUsers")->click();

    EXPECT_TRUE(editClosedAlone);
    EXPECT_TRUE(usersClosed);
    // Escape is Cancel: the account added meanwhile is gone.
    EXPECT_EQ(column(localList(), 0), QStringList({"admin"}));
    // Cancel also discarded guard from the engine's accounts, not just from the list.
    EXPECT_FALSE(logsIn(QStringLiteral("guard"), QStringLiteral("g-pw")));
    EXPECT_TRUE(usersPart<QLineEdit>("EditUser")->text().isEmpty());
}

// Each case switches language and checks the captions, headers, server tab, add tooltip and the
// dialog's password label of both windows.
TEST_F(UsersWindowTest, BothWindowsFollowTheLanguageWithABlankBeforeTheCaption) {
    startWithUsers();
    const struct {
        int language;
        const char* caption;
        const char* editCaption;
        QStringList titles;
        const char* serverTab;
        const char* addHint;
        const char* changePassword;
    } cases[] = {
        {1031,
         " Benutzerkonten  ::  Corvane -  Ostrand",
         " Benutzer bearbeiten  ::  Corvane",
         {"Benutzer", "Passwort"},
         "Server-Benutzer",
         "Benutzer hinzufügen",
         "Passwort ändern"},
        {3082,
         " Cuentas de usuario  ::  Corvane -  Ostrand",
         " Modificar usuario  ::  Corvane",
         {"Usuario", "Contraseña"},
         "Usuarios del servidor",
         "Añadir usuario",
         "Cambiar la contraseña"},
        {1033,
         " Users accounts  ::  Corvane -  Ostrand",
         " Edit user  ::  Corvane",
         {"User", "Password"},
         "Server users",
         "Add user",
         "Change password"},
    };
    // The last case switches back to 1033, so the windows end in the fixture's starting language.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        languages->setCurrentLanguage(c.language);
        EXPECT_EQ(users->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(userEdit->windowTitle(), QString::fromUtf8(c.editCaption));
        EXPECT_EQ(titles(serverList()), c.titles);
        EXPECT_EQ(titles(localList()), c.titles);
        EXPECT_EQ(usersPart<QTabWidget>("PageControlUsers")->tabText(0),
                  QString::fromUtf8(c.serverTab));
        EXPECT_EQ(usersPart("PngSpeedButtonAddUser")->toolTip(), QString::fromUtf8(c.addHint));
        EXPECT_EQ(editPart<QLabel>("LabelPass")->text(), QString::fromUtf8(c.changePassword));
    }
}

TEST_F(UsersWindowTest, AWarningIsAModalBoxWithAnOkButton) {
    // Without the hook a real message box appears and blocks the Add click until it is answered.
    SetMessageBoxHook({});
    // A testuser that returns no code is shown to the operator as a name already in use.
    service.setFault("testuser", Fault::NoCode);
    startWithUsers();
    users->show();

    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QTimer poll;
    // Polls every 10 ms for a message box becoming the active modal widget, records its text, icon
    // and buttons and presses Ok so the click can return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            poll.stop();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            box->button(QMessageBox::Ok)->click();
        }
    });
    poll.start(10);
    type(QStringLiteral("dora"), QStringLiteral("pw"));
    click("PngSpeedButtonAddUser");
    EXPECT_EQ(text, QStringLiteral("User name already in use. Please choose another name."));
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

} // namespace
