/*
 * Builds the two-page settings dialog and keeps its controls in step with the engine's settings.
 * Each editable control carries its page number in the "Tag" property, and any change to it
 * colours it PendingColour and enables that page's Apply and Undo. Apply reads the page into
 * engine_.settings() and asks the engine to apply and save that part. Undo asks the engine to
 * reapply the part without saving. The engine's ipCheckApplied and authModeShown signals refill
 * the controls. Both Apply and Undo end in ResetPage, which restores PlainColour and disables the
 * buttons. The language list acts at once and is never marked pending.
 */
#include "ui/SettingsDialog.h"

#include "core/Engine.h"
#include "core/EngineError.h"
#include "ui/LanguageController.h"
#include "ui/LanguageManager.h"
#include "ui/PeriodInput.h"
#include "ui/UiStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <iterator>

namespace {

// Each tab is 130 x 36, so the two tabs take the left 260 px of the tab row and leave room for the
// close button at its right end.
constexpr QSize TabSize(130, 36);
// This is the client size less the 2 px pane border on each side and the 36 px tab row: 663 - 4 =
// 659 wide and 352 - 36 - 4 = 312 high. The page buttons are placed within this area.
constexpr QSize PageSize(TForm_Corvane_Settings::ClientWidth - 4,
                         TForm_Corvane_Settings::ClientHeight - 36 - 4);
constexpr QSize PageButtonSize(52, 44);
constexpr QSize PageIconSize(28, 28);

// The page number a control belongs to, which its change marks as pending.
const char* const Tag = "Tag";

// Apply and Undo of a page, at its bottom right, disabled until something changes.
void placePageButtons(QToolButton* apply, QToolButton* undo) {
    // With the sizes above, y = 312 - 44 - 14 = 254, Undo sits at x = 659 - 52 - 18 = 589, and
    // Apply sits 6 px to its left at 531.
    const int y = PageSize.height() - PageButtonSize.height() - 14;
    undo->move(PageSize.width() - PageButtonSize.width() - 18, y);
    apply->move(undo->x() - PageButtonSize.width() - 6, y);
    // Both buttons start disabled. EditIPCheckoutPeriodChange enables them and ResetPage disables
    // them again.
    apply->setEnabled(false);
    undo->setEnabled(false);
}

// A control's colour, kept as its "Color" the way the form designer knows it. A style sheet
// paints it: the page control's style sheet would override a palette.
void setControlColour(QWidget* control, const QColor& colour) {
    control->setProperty("Color", colour);
    control->setStyleSheet(QStringLiteral("background-color: %1;").arg(colour.name()));
}

} // namespace

TForm_Corvane_Settings::TForm_Corvane_Settings(Engine& engine, LanguageManager& languages,
                                               QWidget* parent)
    : QDialog(parent), engine_(engine), languages_(languages) {
    setObjectName(QStringLiteral("Form_Corvane_Settings"));
    setWindowTitle(QStringLiteral("Settings  ::  Corvane -  Ostrand"));
    // A title bar without system menu, so without a close box: the dialog's own button closes.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The size is fixed to the client size because every control below is placed at absolute
    // coordinates.
    setFixedSize(ClientWidth, ClientHeight);
    // ToolbarColour equals the unselected tab colour #C9DEF5 in PageControlStyle, so the backdrop
    // matches the tabs.
    FillBackground(this, ToolbarColour);

    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("PageControlMain"));
    pages->setStyleSheet(PageControlStyle(TabSize));
    // The page control fills the whole client area, tab row included.
    pages->setGeometry(0, 0, ClientWidth, ClientHeight);
    // Tabs are added in page order, so tab index 0 holds page 1 (Tag 1) and index 1 holds page 2
    // (Tag 2).
    pages->addTab(buildIPCheckoutPage(), QStringLiteral("IP Checkout"));
    pages->addTab(buildOptionsPage(), QStringLiteral("Options"));

    QToolButton* close = MakePictureButton(this, QStringLiteral("PngSpeedButtonConfigClose"),
                                           QStringLiteral("close"), QSize(44, TabSize.height()),
                                           QSize(26, 26), QStringLiteral("Close"));
    // The close button goes in the tab row at the top right, at x = 663 - 44 - 4 = 615, and is as
    // tall as a tab. raise keeps it stacked above the page control, which spans the same area.
    close->move(ClientWidth - close->width() - 4, 0);
    close->raise();
    connect(close, &QToolButton::clicked, this,
            &TForm_Corvane_Settings::PngSpeedButtonConfigCloseClick);

    // The list is filled before currentIndexChanged is connected. The first addItem makes item 0
    // current and emits that signal, which would otherwise switch the language while the dialog is
    // still being built.
    for (int i = 0; i < languages_.languageCount(); ++i)
        comboBoxLanguage_->addItem(languages_.languageName(i));
    connect(comboBoxLanguage_, &QComboBox::currentIndexChanged, this,
            &TForm_Corvane_Settings::ComboBoxLanguageChange);

    // These engine signals refill the controls. Until the first one arrives, the edits stay empty
    // and Double authentication stays checked.
    connect(&engine_, &Engine::ipCheckApplied, this, &TForm_Corvane_Settings::showIPCheck);
    connect(&engine_, &Engine::authModeShown, this, &TForm_Corvane_Settings::showAuthMode);

    // The dialog is centred on the primary screen; with no screen it keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    // Each pair names a control by objectName and says which text the language files replace:
    // Caption for visible text, Hint for tooltips. The names must match those set in the page
    // builders.
    languageController_ =
        new LanguageController(this, languages_,
                               {{QString(), LangProperty::Caption},
                                {QStringLiteral("TabSheetIPCheckout"), LangProperty::Caption},
                                {QStringLiteral("TabSheetOptions"), LangProperty::Caption},
                                {QStringLiteral("LabelCheckoutPeriod"), LangProperty::Caption},
                                {QStringLiteral("LabelRetryPeriod"), LangProperty::Caption},
                                {QStringLiteral("LabelExceptionPeriod"), LangProperty::Caption},
                                {QStringLiteral("LabelUpdatePeriod"), LangProperty::Caption},
                                {QStringLiteral("LabelLanguage"), LangProperty::Caption},
                                {QStringLiteral("CheckBoxCheckoutIP"), LangProperty::Caption},
                                {QStringLiteral("GroupBoxAuth"), LangProperty::Caption},
                                {QStringLiteral("RadioButtonAuthSingle"), LangProperty::Caption},
                                {QStringLiteral("RadioButtonAuthDouble"), LangProperty::Caption},
                                {QStringLiteral("PngSpeedButtonApply1"), LangProperty::Hint},
                                {QStringLiteral("PngSpeedButtonUndo1"), LangProperty::Hint},
                                {QStringLiteral("PngSpeedButtonApply2"), LangProperty::Hint},
                                {QStringLiteral("PngSpeedButtonUndo2"), LangProperty::Hint},
                                {QStringLiteral("PngSpeedButtonConfigClose"), LangProperty::Hint}});
    languageController_->setObjectName(QStringLiteral("DKLanguageControllerSettings"));
    connect(languageController_, &LanguageController::languageChanged, this,
            &TForm_Corvane_Settings::DKLanguageControllerSettingsLanguageChanged);
    // Translation runs once here, after both pages and the close button exist, so every listed
    // name can be found.
    languageController_->translate();
}

QWidget* TForm_Corvane_Settings::buildIPCheckoutPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetIPCheckout"));

    checkBoxCheckoutIP_ = new QCheckBox(QStringLiteral("Enable IP checkout"), page);
    checkBoxCheckoutIP_->setObjectName(QStringLiteral("CheckBoxCheckoutIP"));
    checkBoxCheckoutIP_->setFont(LabelFont(10, true));
    checkBoxCheckoutIP_->setGeometry(40, 22, 460, 28);
    // Tag 1 ties the checkbox to page 1, so a change to it enables applyButtons_[0] and
    // undoButtons_[0].
    checkBoxCheckoutIP_->setProperty(Tag, 1);
    // The checkbox, the edits and the radio buttons all share one slot, which tells them apart
    // only by the sender's Tag.
    connect(checkBoxCheckoutIP_, &QCheckBox::toggled, this,
            &TForm_Corvane_Settings::EditIPCheckoutPeriodChange);

    // Each row holds the label's object name, its caption until translate replaces it, and the
    // edit's object name. Row order is the order of periodEdits_ and of the four periods in Apply
    // and showIPCheck: checkout, retry, exception, update.
    const struct {
        const char* label;
        const char* caption;
        const char* edit;
    } rows[] = {
        {"LabelCheckoutPeriod", "Chekout period", "EditIPCheckoutPeriod"},
        {"LabelRetryPeriod", "Retry period", "EditIPRetryPeriod"},
        {"LabelExceptionPeriod", "Exception period", "EditIPExceptionPeriod"},
        {"LabelUpdatePeriod", "Update period", "EditIPUpdatePeriod"},
    };
    // The edits take digits only.
    const auto* digits =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), page);
    // Rows are 42 px apart, at y = 72, 114, 156 and 198. The last one ends at 226, above the page
    // buttons at 254.
    int y = 72;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        QLabel* label =
            MakeLabel(page, QString::fromLatin1(rows[i].label),
                      QString::fromLatin1(rows[i].caption), LabelFont(10), QRect(40, y, 250, 28));
        // The caption is right-aligned in a box from x 40 to 290, so every caption ends 10 px
        // before its edit at x 300.
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QString::fromLatin1(rows[i].edit));
        edit->setFont(LabelFont(10));
        edit->setGeometry(300, y, 100, 28);
        // The validator also lets empty text through and puts no limit on length. Apply refuses
        // both an empty value and one above 2147483 seconds.
        edit->setValidator(digits);
        edit->setProperty(Tag, 1);
        label->setBuddy(edit);
        // textChanged fires on typing and on setText alike, so showIPCheck's refill also marks
        // edits pending.
        connect(edit, &QLineEdit::textChanged, this,
                &TForm_Corvane_Settings::EditIPCheckoutPeriodChange);
        // The unit label has an empty object name and is not listed for translation.
        MakeLabel(page, QString(), QStringLiteral("s"), LabelFont(10), QRect(408, y, 30, 28));
        // Index i of periodEdits_ follows row i above.
        periodEdits_[i] = edit;
        y += 42;
    }

    // Index 0 is page 1; the slots reach these arrays with page - 1.
    applyButtons_[0] =
        MakePictureButton(page, QStringLiteral("PngSpeedButtonApply1"), QStringLiteral("apply"),
                          PageButtonSize, PageIconSize, QStringLiteral("Apply"));
    undoButtons_[0] =
        MakePictureButton(page, QStringLiteral("PngSpeedButtonUndo1"), QStringLiteral("undo"),
                          PageButtonSize, PageIconSize, QStringLiteral("Undo"));
    placePageButtons(applyButtons_[0], undoButtons_[0]);
    connect(applyButtons_[0], &QToolButton::clicked, this,
            &TForm_Corvane_Settings::PngSpeedButtonApply1Click);
    connect(undoButtons_[0], &QToolButton::clicked, this,
            &TForm_Corvane_Settings::PngSpeedButtonUndo1Click);
    return page;
}

QWidget* TForm_Corvane_Settings::buildOptionsPage() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetOptions"));

    QLabel* label = MakeLabel(page, QStringLiteral("LabelLanguage"), QStringLiteral("Language"),
                              LabelFont(10), QRect(40, 30, 140, 28));
    // Item i is languages_.languageName(i), so ComboBoxLanguageChange can pass the index straight
    // to languageID. The list has no Tag, so a pick takes effect at once and is never coloured.
    comboBoxLanguage_ = new QComboBox(page);
    comboBoxLanguage_->setObjectName(QStringLiteral("ComboBoxLanguage"));
    comboBoxLanguage_->setFont(LabelFont(10));
    comboBoxLanguage_->setGeometry(190, 30, 280, 28);
    label->setBuddy(comboBoxLanguage_);

    auto* group = new QGroupBox(QStringLiteral("Authentication mode"), page);
    group->setObjectName(QStringLiteral("GroupBoxAuth"));
    group->setFont(LabelFont(10, true));
    group->setGeometry(40, 90, 430, 120);
    radioButtonAuthSingle_ = new QRadioButton(QStringLiteral("Single authenticacion"), group);
    radioButtonAuthSingle_->setObjectName(QStringLiteral("RadioButtonAuthSingle"));
    radioButtonAuthDouble_ = new QRadioButton(QStringLiteral("Double authenticacion"), group);
    radioButtonAuthDouble_->setObjectName(QStringLiteral("RadioButtonAuthDouble"));
    // Double stays checked until showAuthMode reports the engine's mode.
    radioButtonAuthDouble_->setChecked(true);
    int y = 34;
    for (QRadioButton* radio : {radioButtonAuthSingle_, radioButtonAuthDouble_}) {
        radio->setFont(LabelFont(10));
        radio->setGeometry(20, y, 390, 28);
        radio->setProperty(Tag, 2);
        // Switching the mode fires toggled on both radios, one unchecking and one checking, so
        // both turn pending.
        connect(radio, &QRadioButton::toggled, this,
                &TForm_Corvane_Settings::EditIPCheckoutPeriodChange);
        y += 38;
    }

    applyButtons_[1] =
        MakePictureButton(page, QStringLiteral("PngSpeedButtonApply2"), QStringLiteral("apply"),
                          PageButtonSize, PageIconSize, QStringLiteral("Apply"));
    undoButtons_[1] =
        MakePictureButton(page, QStringLiteral("PngSpeedButtonUndo2"), QStringLiteral("undo"),
                          PageButtonSize, PageIconSize, QStringLiteral("Undo"));
    placePageButtons(applyButtons_[1], undoButtons_[1]);
    connect(applyButtons_[1], &QToolButton::clicked, this,
            &TForm_Corvane_Settings::PngSpeedButtonApply2Click);
    connect(undoButtons_[1], &QToolButton::clicked, this,
            &TForm_Corvane_Settings::PngSpeedButtonUndo2Click);
    return page;
}

void TForm_Corvane_Settings::EditIPCheckoutPeriodChange() {
    // sender() is null when the slot is called directly rather than through a signal, and then
    // nothing changes.
    auto* control = qobject_cast<QWidget*>(sender());
    if (!control)
        return;
    // The control is coloured before its Tag is read. A control without a Tag reads as 0, so it is
    // still coloured but enables no buttons.
    setControlColour(control, PendingColour);
    const int page = control->property(Tag).toInt();
    // The check keeps page - 1 within the two-entry button arrays.
    if (page == 1 || page == 2) {
        applyButtons_[page - 1]->setEnabled(true);
        undoButtons_[page - 1]->setEnabled(true);
    }
}

void TForm_Corvane_Settings::ResetPage(int page) {
    // Each branch restores exactly the controls that carry that page's Tag. An unknown page
    // returns before touching the buttons.
    if (page == 1) {
        for (QLineEdit* edit : periodEdits_)
            setControlColour(edit, PlainColour);
        setControlColour(checkBoxCheckoutIP_, PlainColour);
    } else if (page == 2) {
        setControlColour(radioButtonAuthSingle_, PlainColour);
        setControlColour(radioButtonAuthDouble_, PlainColour);
    } else {
        return;
    }
    applyButtons_[page - 1]->setEnabled(false);
    undoButtons_[page - 1]->setEnabled(false);
}

void TForm_Corvane_Settings::setLanguageIndex(int index) {
    // The blocker holds only until the function returns, so later picks by the user still switch
    // the language.
    const QSignalBlocker quiet(comboBoxLanguage_);
    comboBoxLanguage_->setCurrentIndex(index);
}

// All four edits are parsed before any setting is written, so one invalid entry leaves the
// settings untouched and its text is named in the error. For example, an empty edit shows '' and
// 99999999 is refused because it exceeds 2147483 s.
void TForm_Corvane_Settings::PngSpeedButtonApply1Click() {
    std::array<int, 4> periods{};
    for (std::size_t i = 0; i < periodEdits_.size(); ++i) {
        const QString text = periodEdits_[i]->text();
        const std::optional<int> period = PeriodMsFromSeconds(text);
        if (!period) {
            showError(QStringLiteral("'%1' is not a valid integer value").arg(text));
            return;
        }
        periods[i] = *period;
    }
    // The values are written straight into the engine's settings object; only ApplySettings below
    // puts them to work and saves them.
    EngineSettings& settings = engine_.settings();
    settings.ipCheckPeriod = periods[0];
    settings.ipCheckRetryPeriod = periods[1];
    settings.ipCheckExceptionPeriod = periods[2];
    settings.ipCheckUpdatePeriod = periods[3];
    settings.clampPeriods();
    settings.ipCheckActive = checkBoxCheckoutIP_->isChecked();
    try {
        // On an EngineError the message is shown and ResetPage is skipped, so the page stays
        // pending with Apply and Undo enabled.
        engine_.ApplySettings(ApplyPart::ApplyIPCheck | ApplyPart::ApplySave);
    } catch (const EngineError& e) {
        showError(e.message());
        return;
    }
    // ResetPage comes last because refilling the controls through ipCheckApplied fires their
    // change signals and marks them pending again.
    ResetPage(1);
}

void TForm_Corvane_Settings::PngSpeedButtonUndo1Click() {
    // This reapplies the IP check part without ApplySave, so the refill shows the stored values in
    // place of the typed ones.
    engine_.ApplySettings(ApplyPart::ApplyIPCheck);
    ResetPage(1);
}

void TForm_Corvane_Settings::PngSpeedButtonApply2Click() {
    // 0 stands for single and 1 for double, matching Authenticator, which treats 0 as single and
    // any other value as double.
    engine_.settings().authMode = radioButtonAuthSingle_->isChecked() ? 0 : 1;
    try {
        engine_.ApplySettings(ApplyPart::ApplyAuthView | ApplyPart::ApplySave);
    } catch (const EngineError& e) {
        showError(e.message());
        return;
    }
    ResetPage(2);
}

void TForm_Corvane_Settings::PngSpeedButtonUndo2Click() {
    // The engine's authModeShown puts the radio buttons back to the current mode.
    engine_.ApplySettings(ApplyPart::ApplyAuthView);
    ResetPage(2);
}

void TForm_Corvane_Settings::PngSpeedButtonConfigCloseClick() {
    close();
}

void TForm_Corvane_Settings::ComboBoxLanguageChange(int index) {
    // An index of -1, given when the list has no current item, is treated as 0, the first
    // language.
    languages_.setCurrentLanguage(languages_.languageID(std::max(index, 0)));
}

void TForm_Corvane_Settings::DKLanguageControllerSettingsLanguageChanged() {
    setWindowTitle(QLatin1Char(' ') + windowTitle());
}

void TForm_Corvane_Settings::showIPCheck() {
    const EngineSettings& settings = engine_.settings();
    const int periods[] = {settings.ipCheckPeriod, settings.ipCheckRetryPeriod,
                           settings.ipCheckExceptionPeriod, settings.ipCheckUpdatePeriod};
    for (std::size_t i = 0; i < periodEdits_.size(); ++i)
        periodEdits_[i]->setText(QString::number(periods[i] / 1000));
    // setChecked emits toggled only when the state changes, so an unchanged box is not marked
    // pending.
    checkBoxCheckoutIP_->setChecked(settings.ipCheckActive);
}

void TForm_Corvane_Settings::showAuthMode(int authMode) {
    // Any mode other than 0 checks Double, matching how Authenticator reads the mode.
    if (authMode == 0)
        radioButtonAuthSingle_->setChecked(true);
    else
        radioButtonAuthDouble_->setChecked(true);
}

void TForm_Corvane_Settings::showError(const QString& message) {
    // The message box is modal and blocks until the user dismisses it.
    QMessageBox::critical(this, QStringLiteral("Corvane"), message);
}
