#pragma once

#include <QColor>
#include <QDialog>
#include <array>

class Engine;
class LanguageController;
class LanguageManager;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;

// The settings dialog: the IP checkout and its periods (page 1), the interface language and the
// web log-in's authentication mode (page 2). A page's changes take effect and are saved only
// through its Apply; closing the dialog keeps what was typed, marked, until Apply or Undo. The
// language switches as soon as it is picked.
class TForm_Corvane_Settings : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 663;
    static constexpr int ClientHeight = 352;
    static constexpr QColor PendingColour{0xFF, 0xFF, 0x80};
    static constexpr QColor PlainColour{0xFF, 0xFF, 0xFF};

    TForm_Corvane_Settings(Engine& engine, LanguageManager& languages, QWidget* parent = nullptr);

    // Marks a page (1 or 2) as having no pending changes.
    void ResetPage(int page);
    // Puts the language list on an entry without switching the language again.
    void setLanguageIndex(int index);

private slots:
    void EditIPCheckoutPeriodChange();
    void PngSpeedButtonApply1Click();
    void PngSpeedButtonUndo1Click();
    void PngSpeedButtonApply2Click();
    void PngSpeedButtonUndo2Click();
    void PngSpeedButtonConfigCloseClick();
    void ComboBoxLanguageChange(int index);
    void DKLanguageControllerSettingsLanguageChanged();
    // What ApplySettings shows here: the IP checkout values and the authentication mode.
    void showIPCheck();
    void showAuthMode(int authMode);

private:
    QWidget* buildIPCheckoutPage();
    QWidget* buildOptionsPage();
    void showError(const QString& message);

    Engine& engine_;
    LanguageManager& languages_;
    LanguageController* languageController_ = nullptr;
    QCheckBox* checkBoxCheckoutIP_ = nullptr;
    std::array<QLineEdit*, 4> periodEdits_{};
    QComboBox* comboBoxLanguage_ = nullptr;
    QRadioButton* radioButtonAuthSingle_ = nullptr;
    QRadioButton* radioButtonAuthDouble_ = nullptr;
    std::array<QToolButton*, 2> applyButtons_{};
    std::array<QToolButton*, 2> undoButtons_{};
};
