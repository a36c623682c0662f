#pragma once

#include <QList>
#include <QString>

// The code on the paper: a QR code (error correction level M, version 13 at
// most) holding a link to the plant's check page with the signed text after
// "#", so that the page checks the ticket in the phone's browser and the
// ticket goes nowhere (a browser never sends the part after "#"); without an
// address, the signed text alone.
namespace TicketCode {

inline constexpr int HighestVersion = 13;
// The smallest side on paper, quiet zone included.
inline constexpr double SmallestSideMm = 25;
// The light margin a reader needs around the code, in modules.
inline constexpr int QuietModules = 4;

// The address of the check page as a link can carry it: the setting trimmed,
// anything from a "#" on dropped; empty for none, and for an address that is
// not http:// or https:// or holds a space (a reader would end the link there).
QString PageAddress(const QString &setting);
// The check page's address of vorlane.ini ([Product] CheckPage), as PageAddress gives it.
QString PlantPageAddress();
// What the code holds for a signed text: "<address>#<text>", or the text alone.
QString Content(const QString &signedText, const QString &pageAddress);
// The signed text in what a reader took from a code, or in a link typed or
// pasted: the part after the first "#", or the whole when there is none;
// blanks around it dropped.
QString SignedTextOf(const QString &scanned);

// The code's modules, row by row from the top left, true for dark.
struct Matrix {
    int version = 0;
    int size = 0; // modules a side, without the quiet zone
    QList<bool> dark;
    bool at(int x, int y) const { return dark.at(y * size + x); }
};

enum class Outcome {
    Encoded,
    TooLong, // more than a code of the highest version holds at level M
    Failed,  // the encoder gave up (no memory)
};
struct Encoded {
    Outcome outcome = Outcome::Failed;
    Matrix matrix;
    int bytes = 0;    // what the content takes in the code, in bytes
    int capacity = 0; // what the highest version holds, in the same bytes
};
// The content as a QR code of the smallest version that holds it: UTF-8
// (marked as such when it is not plain ASCII) and the signature at the end in
// the code's alphanumeric mode, which packs its base32 tighter.
Encoded Encode(const QString &content);

} // namespace TicketCode
