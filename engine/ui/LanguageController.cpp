/*
 * Reads and writes the translatable text of Qt objects and drives the translation of each window.
 * LangPropertyText and SetLangPropertyText map a caption or a hint onto the matching Qt property
 * by testing the object's type in a fixed order. A LanguageController is made as a child of its
 * window. It resolves each listed entry to an object once and remembers the text that object had
 * at that moment. On each languageChanged from the manager it writes either the language file's
 * text or that remembered text, then signals the window.
 */
#include "ui/LanguageController.h"

#include "ui/LanguageManager.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTabWidget>

namespace {

QString propertyName(LangProperty property) {
    // Language file keys end in one of these two words, so the spelling here must match the files.
    return property == LangProperty::Caption ? QStringLiteral("Caption") : QStringLiteral("Hint");
}

// A tab's page lives in the tab widget's stack: its caption is the tab's text.
QTabWidget* tabOf(QWidget* page) {
    // A QTabWidget keeps its pages in an internal QStackedWidget. A widget whose parent is not
    // such a stack, or whose stack does not sit inside a tab widget, is not a tab page and gives
    // nullptr.
    QWidget* stack = page->parentWidget();
    if (!qobject_cast<QStackedWidget*>(stack))
        return nullptr;
    return qobject_cast<QTabWidget*>(stack->parentWidget());
}

} // namespace

QString LangPropertyText(QObject* object, LangProperty property) {
    // A hint is the tool tip of an action, of a tray icon or of any widget; any other object has
    // none and gives an empty text.
    if (property == LangProperty::Hint) {
        if (auto* action = qobject_cast<QAction*>(object))
            return action->toolTip();
        if (auto* tray = qobject_cast<QSystemTrayIcon*>(object))
            return tray->toolTip();
        if (auto* widget = qobject_cast<QWidget*>(object))
            return widget->toolTip();
        return {};
    }
    // The order matters: actions are tested before widgets, and the specific widget classes before
    // the plain QWidget case, so a label that is also a top-level window yields its text and not
    // its title.
    if (auto* action = qobject_cast<QAction*>(object))
        return action->text();
    if (auto* button = qobject_cast<QAbstractButton*>(object))
        return button->text();
    if (auto* label = qobject_cast<QLabel*>(object))
        return label->text();
    if (auto* group = qobject_cast<QGroupBox*>(object))
        return group->title();
    // Among the remaining plain widgets, only windows and tab pages have a caption; any other
    // widget gives an empty text.
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        if (widget->isWindow())
            return widget->windowTitle();
        if (QTabWidget* tabs = tabOf(widget))
            return tabs->tabText(tabs->indexOf(widget));
    }
    return {};
}

void SetLangPropertyText(QObject* object, LangProperty property, const QString& text) {
    if (property == LangProperty::Hint) {
        if (auto* action = qobject_cast<QAction*>(object))
            action->setToolTip(text);
        else if (auto* tray = qobject_cast<QSystemTrayIcon*>(object))
            tray->setToolTip(text);
        else if (auto* widget = qobject_cast<QWidget*>(object))
            widget->setToolTip(text);
        // Without this return, a hint would fall through and also overwrite the caption.
        return;
    }
    if (auto* action = qobject_cast<QAction*>(object))
        action->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(object))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(object))
        label->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(object))
        group->setTitle(text);
    else if (auto* widget = qobject_cast<QWidget*>(object)) {
        // A plain widget that is neither a window nor a tab page is left as it is.
        if (widget->isWindow())
            widget->setWindowTitle(text);
        else if (QTabWidget* tabs = tabOf(widget))
            tabs->setTabText(tabs->indexOf(widget), text);
    }
}

LanguageController::LanguageController(QWidget* window, LanguageManager& languages,
                                       QList<LangEntry> entries)
    : QObject(window), window_(window), languages_(languages),
      section_(QString::fromLatin1(window->metaObject()->className())),
      entries_(std::move(entries)) {
    // Parts are resolved only here, so a part that is created later or renamed afterwards is never
    // translated. Each slot is a QPointer, which turns null if its part is deleted; translate then
    // skips that slot.
    for (const LangEntry& entry : entries_) {
        QObject* part = component(entry);
        // The assertion only fires in debug builds. In release builds a missing part keeps a null
        // slot and an empty designed text, so components_ and designed_ keep the same indexes as
        // entries_.
        Q_ASSERT_X(part, "LanguageController", qPrintable(entry.component));
        components_.append(part);
        // Read before any translation has run, so this is the design-time text that translate
        // falls back to.
        designed_.append(part ? LangPropertyText(part, entry.property) : QString());
    }
    connect(&languages_, &LanguageManager::languageChanged, this, &LanguageController::translate);
}

QObject* LanguageController::component(const LangEntry& entry) const {
    if (entry.component.isEmpty())
        return window_;
    // findChild searches all descendants, not only direct children, and returns the first object
    // with that name.
    return window_->findChild<QObject*>(entry.component);
}

void LanguageController::translate() {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        QObject* part = components_[i];
        if (!part)
            continue;
        const LangEntry& entry = entries_[i];
        // For example, the entry {"LabelIPTitle", Caption} looks up "LabelIPTitle.Caption", and
        // the window's own {"", Caption} looks up "Caption", both in the section named after the
        // window class.
        const QString key = entry.component.isEmpty()
                                ? propertyName(entry.property)
                                : entry.component + QLatin1Char('.') + propertyName(entry.property);
        const QString translated = languages_.windowText(section_, key);
        // A null text means the file has no such key (empty values are dropped when the file is
        // parsed). The designed text is then written back, which is also what undoes the previous
        // language when switching to one that leaves the key out.
        SetLangPropertyText(part, entry.property, translated.isNull() ? designed_[i] : translated);
    }
    // Raised only after every listed property is set, so the window's handler can build on the
    // translated caption.
    emit languageChanged();
}
