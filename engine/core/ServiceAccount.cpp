/*
 * Reads the installation's service identity from an INI file: five keys from [Service] and one
 * from [Admin], each into its own field. Every key that is missing or empty is also recorded in
 * missing as "[Section] Key", so all gaps can be reported together.
 */
#include "ServiceAccount.h"

#include "IniFile.h"

ServiceAccount ReadServiceAccount(const QString& serviceIniFile) {
    const IniFile ini(serviceIniFile);
    ServiceAccount account;
    const auto read = [&](const QString& section, const QString& key, QString& field) {
        field = ini.readString(section, key, QString());
        // An empty value is treated the same as a missing key.
        if (field.isEmpty())
            account.missing.append(QLatin1Char('[') + section + QStringLiteral("] ") + key);
    };
    const QString service = QStringLiteral("Service");
    read(service, QStringLiteral("AccountId"), account.accountId);
    read(service, QStringLiteral("CustomerId"), account.customerId);
    read(service, QStringLiteral("CustomerKey"), account.customerKey);
    read(service, QStringLiteral("WebUser"), account.webUser);
    read(service, QStringLiteral("WebPassword"), account.webPassword);
    read(QStringLiteral("Admin"), QStringLiteral("AccessCode"), account.adminAccessCode);
    return account;
}
