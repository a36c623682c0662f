/*
 * Fills the shipped check page with the plant's public keys and the signed fields, and keeps a
 * current copy in the program's home. Refresh reads the keys from the store, builds the page with
 * WithKeys and calls Write only when the file on disk differs. The keys and fields travel as JSON
 * in a script element that the page carries as an empty placeholder.
 */
#include "signing/CheckPage.h"

#include "foundation/AppHome.h"
#include "signing/SignedTicket.h"
#include "store/DataStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Has to match the element in verify.html character for character, because the replacement in
// WithKeys looks for exactly this text.
const QString dataPlace = QStringLiteral("<script id=\"plant\" type=\"application/json\">{}</script>");

} // namespace

QString CheckPage::Shipped() {
    QFile page(QStringLiteral(":/check/verify.html"));
    if (!page.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(page.readAll());
}

QString CheckPage::WithKeys(const QList<PlantKey> &keys) {
    QJsonArray keyList;
    for (const PlantKey &k : keys)
        keyList.append(QJsonObject{{QStringLiteral("id"), k.id},
                                   {QStringLiteral("publicKey"), QString::fromLatin1(k.publicKey.toBase64())},
                                   {QStringLiteral("from"), k.validFrom},
                                   {QStringLiteral("until"), k.validUntil}});
    QJsonArray fields;
    for (const SignedTicket::Field &f : SignedTicket::Fields())
        fields.append(QJsonObject{{QStringLiteral("key"), QString::fromLatin1(f.key)},
                                  {QStringLiteral("caption"), QString::fromUtf8(f.caption)},
                                  {QStringLiteral("fromOrder"), f.fromOrder}});
    const QJsonObject data{{QStringLiteral("tag"), QString::fromLatin1(SignedTicket::Tag)},
                           {QStringLiteral("keys"), keyList},
                           {QStringLiteral("fields"), fields}};
    // Nothing in the data may close the script it stands in.
    QString json = QString::fromUtf8(QJsonDocument(data).toJson(QJsonDocument::Compact));
    json.replace(QLatin1String("<"), QLatin1String("\\u003c"));
    QString page = Shipped();
    // The %1 is filled before the text enters the page, so percent signs in the page's own code
    // are not taken for placeholders.
    page.replace(dataPlace,
                 QStringLiteral("<script id=\"plant\" type=\"application/json\">%1</script>").arg(json));
    return page;
}

QString CheckPage::HomeFile() {
    return AppHome::filePath(QStringLiteral("verify.html"));
}

bool CheckPage::Write(const QString &file, const QList<PlantKey> &keys, QString *why) {
    const QString page = WithKeys(keys);
    // Shipped returns an empty page when the resource cannot be opened; looking for the library's
    // name catches that before a good file is replaced.
    if (!page.contains(QLatin1String("nacl"))) {
        *why = QStringLiteral("程序中没有核对页面。");
        return false;
    }
    // A folder that cannot be made shows up as a failure to open the file just below.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(page.toUtf8()) < 0 || !out.commit()) {
        *why = QStringLiteral("无法写入核对页面 %1：%2").arg(file, out.errorString());
        return false;
    }
    return true;
}

bool CheckPage::Refresh(const Connection &conn) {
    try {
        // Listing the keys opens no secret, so the kind of wrap given here makes no difference.
        const QList<PlantKey> keys = PlantKeys(conn, KeyWrap::Local()).all();
        QFile current(HomeFile());
        // Comparing whole pages also catches a changed caption or a new shipped page, not just new
        // keys.
        if (current.open(QIODevice::ReadOnly) && current.readAll() == WithKeys(keys).toUtf8())
            return true;
        // Windows does not let a file be replaced while it is open.
        current.close();
        QString why;
        return Write(HomeFile(), keys, &why);
    } catch (const DbError &) {
        return false;
    }
}
