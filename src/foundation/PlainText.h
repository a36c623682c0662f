#pragma once

#include <QString>

// What a text box keeps of a text, however it came (typed, pasted, set
// through the accessibility interface): no control character, which neither
// store holds alike (a server cuts a text at a NUL) and no printed ticket
// shows. A line break or tab inside the text becomes one blank, at either
// end it goes (a cell copied from a spreadsheet ends with one); half of a
// character outside the basic plane and the two noncharacters go too.
namespace PlainText {

QString kept(const QString &text);

// True when kept() would change nothing.
bool isPlain(const QString &text);

} // namespace PlainText
