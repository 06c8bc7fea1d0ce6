#pragma once

#include "accounts/UserAccounts.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class Engine;
class LanguageController;
class LanguageManager;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class TForm_Corvane_UserEdit;

// The users window: the service's web users and the local accounts, one tab each, with the
// fields and buttons to add, edit, delete and reload them. It closes only through Accept, which
// sends and saves the changes, or Cancel, which drops them; it keeps its lists between showings.
class TForm_Corvane_Users : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 620;
    static constexpr int ClientHeight = 340;
    // What the "Password" columns show for every password, whatever its length.
    static inline const QString PasswordMask = QStringLiteral("********");

    TForm_Corvane_Users(Engine& engine, ServiceUsers& serviceUsers, LanguageManager& languages,
                        QWidget* parent = nullptr);

    // The edit dialog is made after this window.
    void setUserEditDialog(TForm_Corvane_UserEdit* dialog);

public slots:
    // Escape and the window's close act as "Cancel".
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void PngSpeedButtonAddUserClick();
    void PngSpeedButtonEditUserClick();
    void PngSpeedButtonDeleteUserClick();
    void PngSpeedButtonLoadServerUsersClick();
    void PngSpeedButtonApplyClick();
    void PngSpeedButtonCancelClick();
    void ValueListEditorUsersServerDblClick();
    void ValueListEditorUsersServerSelectCell(int row, int column);
    void ValueListEditorUsersLocalSelectCell(int row, int column);
    void DKLanguageControllerUsersLanguageChanged();

    void showServiceUsers();
    void showLocalAccounts();
    void showWarning(const QString& constant);

private:
    QTableWidget* makeList(const QString& objectName);
    QWidget* makePage(const QString& objectName, QTableWidget* list);
    UsersTab activeTab() const;
    // A name typed into a list's cell; handled once the cell's editor has finished.
    void nameEdited(UsersTab tab, QTableWidgetItem* item);
    void renameInPlace(UsersTab tab, int row, const QString& name);
    void showNameRefusal(NameCheck check, const QString& name);
    void showTitles(QTableWidget* list, const QString& translated);
    void fill(QTableWidget* list, const QStringList& names, int rememberedRow);
    void emptyFields();
    void showError(const QString& message);

    Engine& engine_;
    LanguageManager& languages_;
    UserAccounts accounts_;
    TForm_Corvane_UserEdit* userEdit_ = nullptr;
    LanguageController* languageController_ = nullptr;
    QTabWidget* pageControl_ = nullptr;
    QWidget* tabSheetServer_ = nullptr;
    QTableWidget* listServer_ = nullptr;
    QTableWidget* listLocal_ = nullptr;
    QLineEdit* editUser_ = nullptr;
    QLineEdit* editPass_ = nullptr;
};
