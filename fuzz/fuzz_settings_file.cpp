// The settings files login.ini and vorlane.ini: every key the program reads
// from them, as it reads them, and a key written back as the login window
// and the database settings write theirs.
#include "FuzzSupport.h"

#include "foundation/IniFile.h"
#include "foundation/LocalSecret.h"
#include "foundation/ProductSettings.h"
#include "login/DbSettings.h"
#include "store/DataStore.h"
#include "store/StoreSetting.h"

#include <QFile>

namespace {

const std::pair<const char *, const char *> keys[] = {
    {"LOGIN", "server"},
    {"LOGIN", "db"},
    {"LOGIN", "uid"},
    {"LOGIN", "pwd"},
    {"LOGIN", "LoginId"},
    {"STORE", "kind"},
    {"STORE", "host"},
    {"STORE", "port"},
    {"STORE", "database"},
    {"STORE", "user"},
    {"STORE", "password"},
    {"Product", "WebSite"},
    {"Product", "HelpPage"},
    {"Product", "ContactPhone"},
    {"Product", "BackupCopies"},
    {"Product", "InitialPassword"},
};

QStringList readAll(const QString &file) {
    QStringList values;
    for (const auto &[section, key] : keys)
        values << IniFile::read(file, QString::fromLatin1(section), QString::fromLatin1(key));
    return values;
}

// Writes one key and checks that it reads back as written while every other
// key keeps its value.
void writeBack(const QString &file, const QString &section, const QString &key, const QString &value) {
    QStringList before = readAll(file);
    QString error;
    Fuzz::require(IniFile::write(file, section, key, value, &error),
                  "a settings file in the home can be written");
    Fuzz::require(IniFile::read(file, section, key) == value, "a written key reads back as written");
    for (int i = 0; i < int(std::size(keys)); ++i) {
        if (section.compare(QLatin1String(keys[i].first), Qt::CaseInsensitive) == 0 &&
            key.compare(QLatin1String(keys[i].second), Qt::CaseInsensitive) == 0)
            before[i] = value;
    }
    Fuzz::require(readAll(file) == before, "writing a key changes no other key");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    Fuzz::start(argc, argv, Fuzz::App::Core);
    // The key of protected passwords, as after the first save: a protected
    // value in the file is then taken apart and checked, not left at once.
    Fuzz::require(LocalSecret::protect(QStringLiteral("口令")).has_value(), "a password can be protected");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString login = Fuzz::put(QStringLiteral("login.ini"), data, size);
    Fuzz::put(QStringLiteral("vorlane.ini"), data, size);

    // What the program reads at start, in the login window and in the
    // database settings.
    DbSettings::Saved(login);
    IniFile::readOrStore(QStringLiteral("LOGIN"), QStringLiteral("LoginId"), QString(), login);
    try {
        StoreSetting::read(login);
    } catch (const DbError &) {
        // A section that cannot be used is refused with the reason: as it should be.
    }
    ProductSettings::initialPassword();
    ProductSettings::webSite();
    ProductSettings::helpPage();
    ProductSettings::contactPhone();
    Fuzz::require(ProductSettings::backupCopies() >= 1, "at least one store copy is kept");

    // The login window keeps the last user; the settings dialog its server.
    writeBack(login, QStringLiteral("LOGIN"), QStringLiteral("LoginId"), QStringLiteral(" 调度员 01 "));
    writeBack(login, QStringLiteral("LOGIN"), QStringLiteral("server"), QStringLiteral("\"192.168.1.10\""));
    writeBack(login, QStringLiteral("STORE"), QStringLiteral("kind"), QStringLiteral("embedded"));
    return 0;
}
