#pragma once

#include "signing/PlantKeys.h"
#include "tickets/Ticket.h"

#include <QList>
#include <QString>

// Tickets with codes for the tests of the signing and of the two checkers.

// A ticket of the plant, its texts in Chinese and each telling which it is (n).
Ticket codeTicket(int n);

// The values a paper of the ticket signs, as from an order (all fifteen fields).
SignedTicket::Values orderValues(const Ticket &ticket, int version = 1, int copy = 1);

// One tampered text and what a checker must make of it.
struct Tampering {
    QString name;
    QString text;
    PlantKeys::Verdict verdict;
};
// The table of tamperings of a good signed text: every signed field changed
// by one character, a field moved from another ticket signed by the same
// key, another plant's text (its own key, and its signature under our key's
// id), the signature cut short, texts that are no signed ticket.
QList<Tampering> tamperings(const QString &good, const QString &otherTicket, const QString &otherPlant);

// The name of a verdict as the check page writes it into data-outcome.
QString pageOutcome(PlantKeys::Verdict verdict);
