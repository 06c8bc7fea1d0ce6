#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class LanguageManager;
class QWidget;

// The translatable properties of a window's parts.
enum class LangProperty { Caption, Hint };

// One translated property: of the part whose objectName is component, or of the window itself
// when component is empty.
struct LangEntry {
    QString component;
    LangProperty property;
};

// The text of a property as the part shows it: a window's title, a tab's caption, a button's,
// label's, group's or menu item's text, or a tool tip.
QString LangPropertyText(QObject* object, LangProperty property);
void SetLangPropertyText(QObject* object, LangProperty property, const QString& text);

// Translates exactly the listed properties of one window whenever the language changes, then
// raises languageChanged so that the window sets again what its code had set. What a language
// leaves untranslated shows the text the part had when the controller was made (the designed
// English). The window's language file section is named after its class.
class LanguageController : public QObject {
    Q_OBJECT
public:
    LanguageController(QWidget* window, LanguageManager& languages, QList<LangEntry> entries);

    const QList<LangEntry>& entries() const { return entries_; }
    // The listed part, found by its objectName; the window itself for an empty name.
    QObject* component(const LangEntry& entry) const;

    // Sets every listed property in the current language and raises languageChanged. Runs by
    // itself after each switch; the window calls it once when it has connected its handler.
    void translate();

signals:
    void languageChanged();

private:
    QWidget* window_;
    LanguageManager& languages_;
    QString section_;
    QList<LangEntry> entries_;
    QList<QPointer<QObject>> components_;
    QList<QString> designed_;
};
