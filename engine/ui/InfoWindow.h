#pragma once

#include <QDialog>

class ClickLabel;
class Engine;
class LanguageController;
class LanguageManager;
class QLabel;

// The about window: the maker, the product and its version. It closes only through its own
// button or the Escape key.
class TForm_Corvane_Info : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 744;
    static constexpr int ClientHeight = 504;

    TForm_Corvane_Info(Engine& engine, LanguageManager& languages, QWidget* parent = nullptr);

private slots:
    void PngSpeedButtonInfoCloseClick();
    void LabelInfowwwClick();
    void LabelInfowwwMouseMove();
    void LabelInfowwwMouseLeave();
    void DKLanguageControllerInfoLanguageChanged();

private:
    Engine& engine_;
    LanguageController* languageController_ = nullptr;
    QLabel* labelTitle1_ = nullptr;
    QLabel* registered_ = nullptr;
    ClickLabel* labelInfowww_ = nullptr;
};
