/*
 * Builds a fixed-size modal dialog with a name field and a masked password field, plus picture
 * buttons that close it as accepted or rejected. The caller fills it with setUser, runs it, then
 * reads userName and takePassword. Both buttons, and Escape through reject, do nothing while the
 * engine's UsersRequestActive flag is set, so the dialog stays open until the request ends. The
 * language controller translates the title, labels and hints once at construction and again on
 * each language change.
 */
#include "accounts/UserEditDialog.h"

#include "core/Engine.h"
#include "ui/LanguageController.h"
#include "ui/UiStyle.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QToolButton>

namespace {
constexpr QSize ButtonSize(52, 44);
constexpr QSize IconSize(28, 28);
} // namespace

// Controls have absolute positions in the 420 by 180 client area; the buttons are placed from the
// bottom-right corner, so they follow ClientWidth and ClientHeight.
TForm_Corvane_UserEdit::TForm_Corvane_UserEdit(Engine& engine, LanguageManager& languages,
                                               QWidget* parent)
    : QDialog(parent), engine_(engine) {
    setObjectName(QStringLiteral("Form_Corvane_UserEdit"));
    setWindowTitle(QStringLiteral("Edit user  ::  Corvane"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(ClientWidth, ClientHeight);
    FillBackground(this, ToolbarColour);

    QLabel* labelUser = MakeLabel(this, QStringLiteral("LabelUser"), QStringLiteral("User"),
                                  LabelFont(10), QRect(24, 24, 150, 26));
    editUser_ = new QLineEdit(this);
    editUser_->setObjectName(QStringLiteral("EditUser"));
    editUser_->setFont(LabelFont(10));
    editUser_->setGeometry(180, 24, 216, 26);
    labelUser->setBuddy(editUser_);

    QLabel* labelPass =
        MakeLabel(this, QStringLiteral("LabelPass"), QStringLiteral("Change password"),
                  LabelFont(10), QRect(24, 64, 150, 26));
    editPass_ = new QLineEdit(this);
    editPass_->setObjectName(QStringLiteral("EditPass"));
    editPass_->setFont(LabelFont(10));
    editPass_->setEchoMode(QLineEdit::Password);
    editPass_->setGeometry(180, 64, 216, 26);
    labelPass->setBuddy(editPass_);

    QToolButton* apply =
        MakePictureButton(this, QStringLiteral("PngSpeedButtonApply"), QStringLiteral("apply"),
                          ButtonSize, IconSize, QStringLiteral("Accept"));
    QToolButton* cancel =
        MakePictureButton(this, QStringLiteral("PngSpeedButtonCancel"), QStringLiteral("close"),
                          ButtonSize, IconSize, QStringLiteral("Cancel"));
    // With a 44-high button and a 16-pixel margin, y = 180 - 44 - 16 = 120; Cancel sits at x = 420
    // - 52 - 24 = 344, and Accept 8 pixels to its left at 284.
    const int y = ClientHeight - ButtonSize.height() - 16;
    cancel->move(ClientWidth - ButtonSize.width() - 24, y);
    apply->move(cancel->x() - ButtonSize.width() - 8, y);
    connect(apply, &QToolButton::clicked, this, &TForm_Corvane_UserEdit::PngSpeedButtonApplyClick);
    connect(cancel, &QToolButton::clicked, this,
            &TForm_Corvane_UserEdit::PngSpeedButtonCancelClick);

    // Centred on the primary screen once, at construction; without a primary screen the dialog
    // keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    // Each entry pairs an object name set above with the property to translate, so these names
    // must stay in step with the setObjectName calls.
    languageController_ =
        new LanguageController(this, languages,
                               {{QString(), LangProperty::Caption},
                                {QStringLiteral("LabelUser"), LangProperty::Caption},
                                {QStringLiteral("LabelPass"), LangProperty::Caption},
                                {QStringLiteral("PngSpeedButtonApply"), LangProperty::Hint},
                                {QStringLiteral("PngSpeedButtonCancel"), LangProperty::Hint}});
    languageController_->setObjectName(QStringLiteral("DKLanguageControllerUserEdit"));
    connect(languageController_, &LanguageController::languageChanged, this,
            &TForm_Corvane_UserEdit::DKLanguageControllerUserEditLanguageChanged);
    languageController_->translate();
}

// Clearing the password here means a password left from an earlier showing is never applied to
// another user.
void TForm_Corvane_UserEdit::setUser(const QString& name, bool nameEditable) {
    editUser_->setText(name);
    editUser_->setReadOnly(!nameEditable);
    editPass_->clear();
}

QString TForm_Corvane_UserEdit::userName() const {
    return editUser_->text();
}

// The text is copied before the field is emptied, so the caller still gets it.
QString TForm_Corvane_UserEdit::takePassword() {
    const QString password = editPass_->text();
    editPass_->clear();
    return password;
}

// Focus is set after the base show, so typing starts in the password field, the one field that is
// editable for every user.
void TForm_Corvane_UserEdit::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    editPass_->setFocus();
}

void TForm_Corvane_UserEdit::reject() {
    PngSpeedButtonCancelClick();
}

// exec() in the caller returns Accepted only from here, and only when no users request is active.
void TForm_Corvane_UserEdit::PngSpeedButtonApplyClick() {
    if (!engine_.UsersRequestActive)
        accept();
}

// Both the Cancel button and Escape end here; the password is emptied before the dialog hides.
void TForm_Corvane_UserEdit::PngSpeedButtonCancelClick() {
    if (engine_.UsersRequestActive)
        return;
    editPass_->clear();
    QDialog::reject();
}

// Puts one space in front of whatever title is in force when the language changes.
void TForm_Corvane_UserEdit::DKLanguageControllerUserEditLanguageChanged() {
    setWindowTitle(QLatin1Char(' ') + windowTitle());
}
