/*
 * Keeps the entries in a list searched from the front; adding first drops any entry of the same
 * caption, so a lookup never has two to choose from.
 */
#include "app/gui/WindowRegistry.h"

void WindowRegistry::add(const QString &caption, const QString &objectName, Factory create) {
    remove(caption);
    entries_.append({caption, objectName, std::move(create)});
}

void WindowRegistry::remove(const QString &caption) {
    entries_.removeIf([&](const Entry &e) { return e.caption == caption; });
}

const WindowRegistry::Entry *WindowRegistry::find(const QString &caption) const {
    for (const Entry &e : entries_) {
        if (e.caption == caption)
            return &e;
    }
    return nullptr;
}
