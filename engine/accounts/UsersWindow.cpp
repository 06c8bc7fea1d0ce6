/*
 * Builds the users window: a tab widget with one two-column table per kind of account, name and
 * password fields beside it, four list buttons, and Accept and Cancel. Each button hands the
 * active tab and the field contents to the UserAccounts member, which holds the rules and sends
 * the requests; the window shows the results, name refusals, warnings and errors. The tables are
 * refilled from the model on ServiceUsers::changed, on localAccountsChanged, and at each showing.
 * Selecting a cell records its row in UserAccounts, and a name typed into a cell reaches
 * UserAccounts::rename one event-loop turn later. Accept and Cancel close the window only when the
 * model reports that it did its work.
 */
#include "accounts/UsersWindow.h"

#include "accounts/MessageBoxHook.h"
#include "accounts/UserEditDialog.h"
#include "core/Engine.h"
#include "core/EngineError.h"
#include "ui/LangConst.h"
#include "ui/LanguageController.h"
#include "ui/LanguageManager.h"
#include "ui/UiStyle.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>

namespace {

// The pages take a 400-wide strip at the left, so each page is 396 by 340 - 36 - 4 = 300. The
// fields start at x = 412 and are 620 - 412 - 12 = 196 wide.
constexpr QSize TabSize(130, 36);
constexpr int PagesWidth = 400;
constexpr QSize PageSize(PagesWidth - 4, TForm_Corvane_Users::ClientHeight - TabSize.height() - 4);
constexpr int NameColumnWidth = 200;
constexpr int RowHeight = 20;
constexpr int FieldsLeft = PagesWidth + 12;
constexpr int FieldsWidth = TForm_Corvane_Users::ClientWidth - FieldsLeft - 12;
constexpr QSize ListButtonSize(46, 44);
constexpr QSize CloseButtonSize(52, 44);
constexpr QSize IconSize(28, 28);

// Column titles used at construction, and whenever a translation does not give exactly two titles.
const QStringList DesignedTitles{QStringLiteral("User"), QStringLiteral("Password")};

// Names are kept in model order, so table row n shows model entry n; rememberRow and rename depend
// on this pairing.
QStringList namesOf(const ServiceUserList& users) {
    QStringList names;
    for (const ServiceUser& user : users)
        names << user.name;
    return names;
}

QStringList namesOf(const QList<LocalAccount>& accounts) {
    QStringList names;
    for (const LocalAccount& account : accounts)
        names << account.name;
    return names;
}

} // namespace

// Tables are made before the connections on them, and the model signals are connected before the
// first fill, so no change made during construction is missed.
TForm_Corvane_Users::TForm_Corvane_Users(Engine& engine, ServiceUsers& serviceUsers,
                                         LanguageManager& languages, QWidget* parent)
    : QDialog(parent), engine_(engine), languages_(languages), accounts_(engine, serviceUsers) {
    setObjectName(QStringLiteral("Form_Corvane_Users"));
    setWindowTitle(QStringLiteral("Users accounts  ::  Corvane -  Ostrand"));
    // A title bar without system menu, so without buttons: Accept and Cancel close the window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(ClientWidth, ClientHeight);
    FillBackground(this, ToolbarColour);

    pageControl_ = new QTabWidget(this);
    pageControl_->setObjectName(QStringLiteral("PageControlUsers"));
    pageControl_->setStyleSheet(PageControlStyle(TabSize));
    pageControl_->setGeometry(0, 0, PagesWidth, ClientHeight);
    // Lists are made without a parent and placed on their pages by makePage; tabSheetServer_ is
    // kept so activeTab can tell the tabs apart.
    listServer_ = makeList(QStringLiteral("ValueListEditorUsersServer"));
    listLocal_ = makeList(QStringLiteral("ValueListEditorUsersLocal"));
    tabSheetServer_ = makePage(QStringLiteral("TabSheetUsersServer"), listServer_);
    pageControl_->addTab(tabSheetServer_, QStringLiteral("Server users"));
    pageControl_->addTab(makePage(QStringLiteral("TabSheetUsersLocal"), listLocal_),
                         QStringLiteral("Local users"));

    // A double click on the service list opens the edit dialog; names are edited in place by
    // clicking a selected name or typing over it.
    listServer_->setEditTriggers(QAbstractItemView::SelectedClicked |
                                 QAbstractItemView::EditKeyPressed |
                                 QAbstractItemView::AnyKeyPressed);
    connect(listServer_, &QTableWidget::cellDoubleClicked, this,
            &TForm_Corvane_Users::ValueListEditorUsersServerDblClick);
    // The two selection handlers store the row that edit and delete act on.
    connect(listServer_, &QTableWidget::currentCellChanged, this,
            &TForm_Corvane_Users::ValueListEditorUsersServerSelectCell);
    connect(listLocal_, &QTableWidget::currentCellChanged, this,
            &TForm_Corvane_Users::ValueListEditorUsersLocalSelectCell);
    // itemChanged also fires when code sets a cell's text; fill blocks the list's signals, so only
    // the operator's edits reach nameEdited.
    connect(listServer_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { nameEdited(UsersTab::Server, item); });
    connect(listLocal_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* item) { nameEdited(UsersTab::Local, item); });

    QLabel* labelUser = MakeLabel(this, QStringLiteral("LabelUser"), QStringLiteral("User"),
                                  LabelFont(10), QRect(FieldsLeft, 44, FieldsWidth, 22));
    editUser_ = new QLineEdit(this);
    editUser_->setObjectName(QStringLiteral("EditUser"));
    editUser_->setFont(LabelFont(10));
    editUser_->setGeometry(FieldsLeft, 68, FieldsWidth, 26);
    labelUser->setBuddy(editUser_);
    QLabel* labelPass = MakeLabel(this, QStringLiteral("LabelPass"), QStringLiteral("Password"),
                                  LabelFont(10), QRect(FieldsLeft, 104, FieldsWidth, 22));
    editPass_ = new QLineEdit(this);
    editPass_->setObjectName(QStringLiteral("EditPass"));
    editPass_->setFont(LabelFont(10));
    editPass_->setEchoMode(QLineEdit::Password);
    editPass_->setGeometry(FieldsLeft, 128, FieldsWidth, 26);
    labelPass->setBuddy(editPass_);

    // Each entry gives an object name, an icon name, the hint as designed and the slot; the object
    // names must match the language controller's entries below.
    const struct {
        const char* name;
        const char* picture;
        const char* hint;
        void (TForm_Corvane_Users::*handler)();
    } listButtons[] = {
        {"PngSpeedButtonAddUser", "user-add", "Add user",
         &TForm_Corvane_Users::PngSpeedButtonAddUserClick},
        {"PngSpeedButtonEditUser", "user-edit", "Edit user",
         &TForm_Corvane_Users::PngSpeedButtonEditUserClick},
        {"PngSpeedButtonDeleteUser", "user-delete", "Delete user",
         &TForm_Corvane_Users::PngSpeedButtonDeleteUserClick},
        {"PngSpeedButtonLoadServerUsers", "reload", "Reload server web users list",
         &TForm_Corvane_Users::PngSpeedButtonLoadServerUsersClick},
    };
    // The buttons run left to right 50 pixels apart, at x = 412, 462, 512 and 562; the last ends
    // at 608, inside the 12-pixel right margin.
    int x = FieldsLeft;
    for (const auto& b : listButtons) {
        QToolButton* button =
            MakePictureButton(this, QString::fromLatin1(b.name), QString::fromLatin1(b.picture),
                              ListButtonSize, IconSize, QString::fromLatin1(b.hint));
        button->move(x, 170);
        connect(button, &QToolButton::clicked, this, b.handler);
        x += ListButtonSize.width() + 4;
    }

    QToolButton* apply =
        MakePictureButton(this, QStringLiteral("PngSpeedButtonApply"), QStringLiteral("apply"),
                          CloseButtonSize, IconSize, QStringLiteral("Accept"));
    QToolButton* cancel =
        MakePictureButton(this, QStringLiteral("PngSpeedButtonCancel"), QStringLiteral("close"),
                          CloseButtonSize, IconSize, QStringLiteral("Cancel"));
    // y = 340 - 44 - 16 = 280; Cancel sits at x = 620 - 52 - 12 = 556, and Accept at 556 - 52 - 8
    // = 496.
    const int y = ClientHeight - CloseButtonSize.height() - 16;
    cancel->move(ClientWidth - CloseButtonSize.width() - 12, y);
    apply->move(cancel->x() - CloseButtonSize.width() - 8, y);
    connect(apply, &QToolButton::clicked, this, &TForm_Corvane_Users::PngSpeedButtonApplyClick);
    connect(cancel, &QToolButton::clicked, this, &TForm_Corvane_Users::PngSpeedButtonCancelClick);

    // Warnings from UserAccounts arrive as constant names and are translated in showWarning.
    connect(&serviceUsers, &ServiceUsers::changed, this, &TForm_Corvane_Users::showServiceUsers);
    connect(&accounts_, &UserAccounts::localAccountsChanged, this,
            &TForm_Corvane_Users::showLocalAccounts);
    connect(&accounts_, &UserAccounts::warning, this, &TForm_Corvane_Users::showWarning);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    languageController_ = new LanguageController(
        this, languages_,
        {{QString(), LangProperty::Caption},
         {QStringLiteral("LabelUser"), LangProperty::Caption},
         {QStringLiteral("LabelPass"), LangProperty::Caption},
         {QStringLiteral("TabSheetUsersServer"), LangProperty::Caption},
         {QStringLiteral("TabSheetUsersLocal"), LangProperty::Caption},
         {QStringLiteral("PngSpeedButtonAddUser"), LangProperty::Hint},
         {QStringLiteral("PngSpeedButtonEditUser"), LangProperty::Hint},
         {QStringLiteral("PngSpeedButtonDeleteUser"), LangProperty::Hint},
         {QStringLiteral("PngSpeedButtonLoadServerUsers"), LangProperty::Hint},
         {QStringLiteral("PngSpeedButtonApply"), LangProperty::Hint},
         {QStringLiteral("PngSpeedButtonCancel"), LangProperty::Hint}});
    languageController_->setObjectName(QStringLiteral("DKLanguageControllerUsers"));
    connect(languageController_, &LanguageController::languageChanged, this,
            &TForm_Corvane_Users::DKLanguageControllerUsersLanguageChanged);
    languageController_->translate();

    // The first fill gives the tables their rows before the window is first shown.
    showServiceUsers();
    showLocalAccounts();
}

// Rows are a fixed 20 pixels high, one cell at a time can be selected, and the name column is 200
// wide while the password column stretches to the edge.
QTableWidget* TForm_Corvane_Users::makeList(const QString& objectName) {
    auto* list = new QTableWidget(0, 2);
    list->setObjectName(objectName);
    list->setFont(LabelFont(9));
    list->setFrameShape(QFrame::NoFrame);
    list->setGeometry(0, 0, PageSize.width(), PageSize.height());
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalHeaderLabels(DesignedTitles);
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(RowHeight);
    QHeaderView* columns = list->horizontalHeader();
    columns->setFont(LabelFont(9, true));
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setStretchLastSection(true);
    list->setColumnWidth(0, NameColumnWidth);
    return list;
}

// The page has no layout: the list keeps the geometry set in makeList, and the page becomes its
// parent.
QWidget* TForm_Corvane_Users::makePage(const QString& objectName, QTableWidget* list) {
    auto* page = new QWidget;
    page->setObjectName(objectName);
    list->setParent(page);
    return page;
}

void TForm_Corvane_Users::setUserEditDialog(TForm_Corvane_UserEdit* dialog) {
    userEdit_ = dialog;
}

void TForm_Corvane_Users::showEvent(QShowEvent* event) {
    // Start-up loads the local accounts after this window is made, and tells no window.
    showLocalAccounts();
    // Both lists are refilled before the base show, so the tables are current when the window
    // appears.
    showServiceUsers();
    QDialog::showEvent(event);
}

// Any page other than the server sheet counts as the local tab.
UsersTab TForm_Corvane_Users::activeTab() const {
    return pageControl_->currentWidget() == tabSheetServer_ ? UsersTab::Server : UsersTab::Local;
}

// The fields keep their text after an add; an EngineError from the model is shown as a critical
// message.
void TForm_Corvane_Users::PngSpeedButtonAddUserClick() {
    try {
        accounts_.add(activeTab(), editUser_->text(), editPass_->text());
    } catch (const EngineError& e) {
        showError(e.message());
    }
}

// The target is taken before the modal dialog runs. Nothing opens without an edit dialog or a
// target; editTarget gives none while busy or when the remembered row does not exist. takePassword
// runs while the arguments are evaluated, before applyEdit, so the dialog's password field is
// emptied even if applyEdit throws.
void TForm_Corvane_Users::PngSpeedButtonEditUserClick() {
    const UsersTab tab = activeTab();
    const std::optional<UserAccounts::EditTarget> target = accounts_.editTarget(tab);
    if (!userEdit_ || !target)
        return;
    userEdit_->setUser(target->name, target->nameEditable);
    if (userEdit_->exec() != QDialog::Accepted)
        return;
    // The name is read once and reused in the refusal message, so the message names what was
    // typed.
    const QString name = userEdit_->userName();
    try {
        const NameCheck check = accounts_.applyEdit(tab, *target, name, userEdit_->takePassword());
        if (check != NameCheck::Accepted)
            showNameRefusal(check, name);
    } catch (const EngineError& e) {
        showError(e.message());
    }
}

// The result is not used; no question is asked and no message is shown.
void TForm_Corvane_Users::PngSpeedButtonDeleteUserClick() {
    accounts_.deleteRow(activeTab());
}

void TForm_Corvane_Users::PngSpeedButtonLoadServerUsersClick() {
    try {
        accounts_.reload();
    } catch (const EngineError& e) {
        showError(e.message());
    }
}

// When accept returns false (busy, or the program is closing), the window stays open with its
// fields as they were. On success the fields are emptied before closing, so no typed password is
// left for the next showing.
void TForm_Corvane_Users::PngSpeedButtonApplyClick() {
    try {
        if (!accounts_.accept())
            return;
    } catch (const EngineError& e) {
        // Engine.ini could not be written: the window stays open for another Accept.
        showError(e.message());
        return;
    }
    emptyFields();
    QDialog::accept();
}

// When the model refuses, the window stays open.
void TForm_Corvane_Users::PngSpeedButtonCancelClick() {
    if (!accounts_.cancel())
        return;
    emptyFields();
    QDialog::reject();
}

// Escape and the window's close go through the same path as the Cancel button.
void TForm_Corvane_Users::reject() {
    PngSpeedButtonCancelClick();
}

// Only the server list has this handler. The press that begins a double click has already changed
// the current cell, so editing acts on the clicked row.
void TForm_Corvane_Users::ValueListEditorUsersServerDblClick() {
    PngSpeedButtonEditUserClick();
}

// A row of -1 arrives when the table has no current cell; it is ignored, so the remembered row
// stays. Otherwise table row 0 is remembered as row 1.
void TForm_Corvane_Users::ValueListEditorUsersServerSelectCell(int row, int /*column*/) {
    if (row >= 0)
        accounts_.rememberRow(UsersTab::Server, row + 1);
}

void TForm_Corvane_Users::ValueListEditorUsersLocalSelectCell(int row, int /*column*/) {
    if (row >= 0)
        accounts_.rememberRow(UsersTab::Local, row + 1);
}

// The section looked up in the language file is the class name, the same for both lists.
void TForm_Corvane_Users::DKLanguageControllerUsersLanguageChanged() {
    setWindowTitle(QLatin1Char(' ') + windowTitle());
    // The language controller translates captions and hints; the column titles are set here.
    const QString section = QString::fromLatin1(metaObject()->className());
    showTitles(
        listServer_,
        languages_.windowText(section, QStringLiteral("ValueListEditorUsersServer.TitleCaptions")));
    showTitles(listLocal_, languages_.windowText(
                               section, QStringLiteral("ValueListEditorUsersLocal.TitleCaptions")));
}

// For example, "Name,Password" gives two titles and is used; "Name" or "A,B,C" gives one or three,
// and an empty text gives one empty title, so these fall back to DesignedTitles.
void TForm_Corvane_Users::showTitles(QTableWidget* list, const QString& translated) {
    // A language file gives both titles, separated by a comma.
    const QStringList titles = translated.split(QLatin1Char(','));
    list->setHorizontalHeaderLabels(titles.size() == 2 ? titles : DesignedTitles);
}

// Refills the service table from the model's current users, restoring the remembered server row.
void TForm_Corvane_Users::showServiceUsers() {
    fill(listServer_, namesOf(accounts_.serviceUsers().users()),
         accounts_.rememberedRow(UsersTab::Server));
}

void TForm_Corvane_Users::showLocalAccounts() {
    fill(listLocal_, namesOf(engine_.localAccounts().accounts()),
         accounts_.rememberedRow(UsersTab::Local));
}

// Existing items are reused, and setRowCount drops rows beyond the new count. The mask item is
// made once per row without ItemIsEditable, so only the name column can be typed in. With
// remembered row 3 and five names, table row 2 becomes current, in the current column or in column
// 0 when no column is current; a remembered row out of range leaves the selection as it is.
// Because signals are blocked, setCurrentCell does not call rememberRow again.
void TForm_Corvane_Users::fill(QTableWidget* list, const QStringList& names, int rememberedRow) {
    // Filling is not the operator's doing: no name is taken as edited, no row as selected.
    const QSignalBlocker quiet(list);
    list->setRowCount(static_cast<int>(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        QTableWidgetItem* name = list->item(row, 0);
        if (!name) {
            name = new QTableWidgetItem;
            list->setItem(row, 0, name);
        }
        name->setText(names[row]);
        if (!list->item(row, 1)) {
            auto* mask = new QTableWidgetItem(PasswordMask);
            mask->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            list->setItem(row, 1, mask);
        }
    }
    if (rememberedRow >= 1 && rememberedRow <= names.size())
        list->setCurrentCell(rememberedRow - 1, std::max(list->currentColumn(), 0));
}

void TForm_Corvane_Users::nameEdited(UsersTab tab, QTableWidgetItem* item) {
    // The cell's editor is still committing: a message box now would start it over.
    const int row = item->row();
    const QString name = item->text();
    QMetaObject::invokeMethod(
        this, [this, tab, row, name] { renameInPlace(tab, row, name); }, Qt::QueuedConnection);
}

// While busy the typed name is dropped without a message, and the redraw puts back the name in
// force. rename gets the table row from 0, unlike the remembered rows, which count from 1.
void TForm_Corvane_Users::renameInPlace(UsersTab tab, int row, const QString& name) {
    if (!accounts_.busy()) {
        const NameCheck check = accounts_.rename(tab, row, name);
        if (check != NameCheck::Accepted)
            showNameRefusal(check, name);
    }
    // The list shows the names in force, the refused one replaced by the old.
    if (tab == UsersTab::Server)
        showServiceUsers();
    else
        showLocalAccounts();
}

// Shows one warning per kind of refusal; Accepted shows nothing. The Taken and Unstorable texts
// quote the refused name.
void TForm_Corvane_Users::showNameRefusal(NameCheck check, const QString& name) {
    QString message;
    switch (check) {
    case NameCheck::Accepted:
        return;
    case NameCheck::Empty:
        message = QStringLiteral("A user name cannot be empty");
        break;
    case NameCheck::HoldsEquals:
        message = QStringLiteral("A user name cannot hold \"=\"");
        break;
    case NameCheck::Taken:
        message = QStringLiteral("A user named \"%1\" is already in the list").arg(name);
        break;
    case NameCheck::Unstorable:
        message = QStringLiteral("\"%1\" cannot be a user name: it must not begin or end with a "
                                 "blank, begin with \"[\" or \";\", or hold a line break")
                      .arg(name);
        break;
    }
    ShowMessageBox(this, QMessageBox::Warning, message);
}

// The constant is looked up through LangConst, so the warning appears in the current language.
void TForm_Corvane_Users::showWarning(const QString& constant) {
    ShowMessageBox(this, QMessageBox::Warning, LangConst(constant));
}

// Called only just before the window closes through Accept or Cancel.
void TForm_Corvane_Users::emptyFields() {
    editUser_->clear();
    editPass_->clear();
}

// Errors raised by the model (EngineError) are shown as critical message boxes, and the window
// stays open.
void TForm_Corvane_Users::showError(const QString& message) {
    ShowMessageBox(this, QMessageBox::Critical, message);
}
