#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A fresh program home for one test case: VORLANE_HOME points at a new empty
// folder while the object lives. The shared connections and the logged-in
// user are reset on both ends, so cases never see each other's data.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    QString path() const { return dir_.path(); }
    QString file(const QString &relative) const { return dir_.path() + QLatin1Char('/') + relative; }
    QString storeFile() const { return file(QStringLiteral("rpt/ERP.MDB")); }

    // OpenDataStore in this home (creating the store); empty text on success.
    QString openStore();

    // Adds a user with the given stored password value (null for none).
    void addUser(const QString &id, const QString &name, const QVariant &storedPassword);
    QVariant storedPassword(const QString &id) const;

private:
    QTemporaryDir dir_;
    QByteArray previousHome_;
};

QByteArray readBytes(const QString &file);
void writeBytes(const QString &file, const QByteArray &bytes);
