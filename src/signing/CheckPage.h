#pragma once

#include "signing/PlantKeys.h"

#include <QList>
#include <QString>

class Connection;

// The plant's check page, verify.html: one static page that checks a
// ticket's code in a phone's browser, offline, with the Ed25519 library of
// Debian's node-tweetnacl written into it. The program writes the plant's
// public keys with their dates and the signed fields' captions into it and
// lays it out in its home; the plant puts that file at the address of
// [Product] CheckPage.
namespace CheckPage {

// The page as shipped: no key in it.
QString Shipped();
// The page with the plant's keys and the fields' captions written in.
QString WithKeys(const QList<PlantKey> &keys);
// verify.html in the program's home.
QString HomeFile();
// Writes the page with the keys to the file, replacing it whole (never
// half a page). False and why, in Chinese, when it cannot be written.
bool Write(const QString &file, const QList<PlantKey> &keys, QString *why);
// At each start: writes the home's page when it lacks the store's keys (or
// is not there), never otherwise. Quiet; false when the keys could not be
// read or the page not written.
bool Refresh(const Connection &conn);

} // namespace CheckPage
