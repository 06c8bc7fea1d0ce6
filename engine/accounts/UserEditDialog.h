#pragma once

#include <QDialog>

class Engine;
class LanguageController;
class LanguageManager;
class QLineEdit;

// The user edit dialog over the users window: a user's name, editable for a local account only,
// and a new password. Its buttons do nothing while a users request waits for the service.
class TForm_Corvane_UserEdit : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 420;
    static constexpr int ClientHeight = 180;

    TForm_Corvane_UserEdit(Engine& engine, LanguageManager& languages, QWidget* parent = nullptr);

    // Fills the dialog for one user; the password field starts empty.
    void setUser(const QString& name, bool nameEditable);
    QString userName() const;
    // The typed password; the field is emptied, so no password stays in the hidden dialog.
    QString takePassword();

public slots:
    // Escape and the window's close act as "Cancel".
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void PngSpeedButtonApplyClick();
    void PngSpeedButtonCancelClick();
    void DKLanguageControllerUserEditLanguageChanged();

private:
    Engine& engine_;
    LanguageController* languageController_ = nullptr;
    QLineEdit* editUser_ = nullptr;
    QLineEdit* editPass_ = nullptr;
};
