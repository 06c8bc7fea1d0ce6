/*
 * Shows the users windows' modal OK boxes, or passes icon and text to the hook set in their place.
 */
#include "accounts/MessageBoxHook.h"

namespace {

MessageBoxHook& installedHook() {
    static MessageBoxHook installed;
    return installed;
}

} // namespace

void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
    // An empty std::function tests false, so clearing the hook shows boxes again.
    if (installedHook()) {
        installedHook()(icon, text);
        return;
    }
    QMessageBox box(icon, QStringLiteral("Corvane"), text, QMessageBox::Ok, parent);
    box.exec();
}

void SetMessageBoxHook(MessageBoxHook hook) {
    installedHook() = std::move(hook);
}
