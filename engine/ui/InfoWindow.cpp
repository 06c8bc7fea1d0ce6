/*
 * Builds the fixed-size information dialog by hand, placing every part at absolute pixel
 * positions. It has a white upper panel with logos, title and version, a coloured rule, the
 * developer line, a clickable web link and a close button. A LanguageController then translates
 * the named widgets. Its languageChanged adjusts the caption and moves the registered sign behind
 * the translated title.
 */
#include "ui/InfoWindow.h"

#include "core/Engine.h"
#include "ui/ClickLabel.h"
#include "ui/LanguageController.h"
#include "ui/LanguageManager.h"
#include "ui/Pictures.h"
#include "ui/UiStyle.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QScreen>
#include <QToolButton>

namespace {
// Height of the white upper panel; the rule and the lower labels are placed relative to it.
constexpr int UpperHeight = 372;
} // namespace

TForm_Corvane_Info::TForm_Corvane_Info(Engine& engine, LanguageManager& languages, QWidget* parent)
    : QDialog(parent), engine_(engine) {
    setObjectName(QStringLiteral("Form_Corvane_Info"));
    setWindowTitle(QStringLiteral("Information  ::  Corvane -  Ostrand"));
    // A title bar without the system buttons; the close button at the bottom is the way to close
    // the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(ClientWidth, ClientHeight);
    FillBackground(this, ToolbarColour);

    auto* upper = new QWidget(this);
    upper->setObjectName(QStringLiteral("PanelInfoTop"));
    upper->setGeometry(0, 0, ClientWidth, UpperHeight);
    FillBackground(upper, Qt::white);
    auto* rule = new QWidget(this);
    rule->setGeometry(0, UpperHeight, ClientWidth, 3);
    FillBackground(rule, FrameColour);

    auto* makerLogo = new QLabel(upper);
    makerLogo->setObjectName(QStringLiteral("ImageLogo1"));
    makerLogo->setPixmap(Picture(QStringLiteral("logo"), QSize(105, 120)));
    makerLogo->setGeometry(56, 64, 105, 120);
    auto* productLogo = new QLabel(upper);
    productLogo->setObjectName(QStringLiteral("ImageLogo2"));
    productLogo->setPixmap(Picture(QStringLiteral("corvane"), QSize(112, 112)));
    productLogo->setGeometry(56, 216, 112, 112);

    labelTitle1_ = MakeLabel(upper, QStringLiteral("LabelTitle1"), QStringLiteral("OSTRAND"),
                             LabelFont(30, true), QRect(200, 64, 420, 52));
    SetTextColour(labelTitle1_, FrameColour);
    // Placed at x 0 for now; DKLanguageControllerInfoLanguageChanged moves it behind the title
    // once the text is known.
    registered_ = MakeLabel(upper, QStringLiteral("LabelRegistered"), QStringLiteral("\u00AE"),
                            LabelFont(14, true), QRect(0, 68, 24, 24));
    SetTextColour(registered_, FrameColour);
    MakeLabel(upper, QStringLiteral("LabelTitle2"),
              QStringLiteral("Corvane  -  Remote video surveillance"), LabelFont(16),
              QRect(200, 124, 520, 36));

    MakeLabel(upper, QStringLiteral("LabelVersion"), QStringLiteral("Version:"), LabelFont(11),
              QRect(200, 244, 100, 26));
    MakeLabel(upper, QStringLiteral("LabelVersionValue"), ProgramVersion, LabelFont(11, true),
              QRect(300, 244, 200, 26));

    MakeLabel(this, QStringLiteral("LabelInfoDev"), QStringLiteral("Developed by: Ostrand"),
              LabelFont(10), QRect(56, UpperHeight + 30, 480, 24));
    labelInfowww_ = new ClickLabel(this);
    labelInfowww_->setObjectName(QStringLiteral("LabelInfowww"));
    labelInfowww_->setText(QStringLiteral("www.ostrand.example"));
    labelInfowww_->setFont(LabelFont(10, true));
    labelInfowww_->setToolTip(QStringLiteral("Go to the Ostrand website"));
    labelInfowww_->setGeometry(56, UpperHeight + 62, 240, 24);
    connect(labelInfowww_, &ClickLabel::clicked, this, &TForm_Corvane_Info::LabelInfowwwClick);
    connect(labelInfowww_, &ClickLabel::mouseMoved, this,
            &TForm_Corvane_Info::LabelInfowwwMouseMove);
    connect(labelInfowww_, &ClickLabel::mouseLeft, this,
            &TForm_Corvane_Info::LabelInfowwwMouseLeave);

    QToolButton* close =
        MakePictureButton(this, QStringLiteral("PngSpeedButtonInfoClose"), QStringLiteral("close"),
                          QSize(56, 56), QSize(36, 36), QStringLiteral("Close"));
    // Example: a 56-pixel button kept 28 pixels from the right edge and 24 from the bottom sits at
    // x = ClientWidth - 84 and y = ClientHeight - 80.
    close->move(ClientWidth - 56 - 28, ClientHeight - 56 - 24);
    connect(close, &QToolButton::clicked, this, &TForm_Corvane_Info::PngSpeedButtonInfoCloseClick);

    // Centres the dialog on the primary screen; without a screen it stays where the window system
    // puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    // The list refers to the object names set above, so they must stay in step with it.
    languageController_ =
        new LanguageController(this, languages,
                               {{QString(), LangProperty::Caption},
                                {QStringLiteral("LabelTitle1"), LangProperty::Caption},
                                {QStringLiteral("LabelTitle2"), LangProperty::Caption},
                                {QStringLiteral("LabelInfoDev"), LangProperty::Caption},
                                {QStringLiteral("PngSpeedButtonInfoClose"), LangProperty::Hint},
                                {QStringLiteral("LabelInfowww"), LangProperty::Hint}});
    languageController_->setObjectName(QStringLiteral("DKLanguageControllerInfo"));
    connect(languageController_, &LanguageController::languageChanged, this,
            &TForm_Corvane_Info::DKLanguageControllerInfoLanguageChanged);
    // Run last, after every listed widget exists.
    languageController_->translate();
}

void TForm_Corvane_Info::PngSpeedButtonInfoCloseClick() {
    close();
}

void TForm_Corvane_Info::LabelInfowwwClick() {
    const QUrl address = WebSiteUrl(engine_.settings().makerWebSite);
    // The site is read from the settings at each click, so a changed setting takes effect without
    // reopening the dialog.
    if (!address.isEmpty())
        QDesktopServices::openUrl(address);
}

void TForm_Corvane_Info::LabelInfowwwMouseMove() {
    // Together with LabelInfowwwMouseLeave this gives the link a hover colour; leaving restores
    // the palette's text colour.
    SetTextColour(labelInfowww_, FrameColour);
}

void TForm_Corvane_Info::LabelInfowwwMouseLeave() {
    SetTextColour(labelInfowww_, QApplication::palette().color(QPalette::WindowText));
}

void TForm_Corvane_Info::DKLanguageControllerInfoLanguageChanged() {
    setWindowTitle(QLatin1Char(' ') + windowTitle());
    // The trade-mark sign follows the brand, whatever its length in this language.
    const int brandWidth = labelTitle1_->fontMetrics().horizontalAdvance(labelTitle1_->text());
    // Example: a title at x 200 whose text advances 180 pixels puts the sign at x 382, 2 pixels
    // behind the brand.
    registered_->move(labelTitle1_->x() + brandWidth + 2, registered_->y());
}
