/*
 * Keeps the mode of a record window and derives from it which toolbar keys are enabled and whether
 * the window may close. Modes are single bits, so a key's set of modes is tested with one mask.
 */
#include "foundation/RecordMode.h"

RecordMode::RecordMode(QList<Key> keys) : keys_(std::move(keys)) {}

QStringList RecordMode::keys() const {
    QStringList names;
    names.reserve(keys_.size());
    for (const Key &k : keys_)
        names << k.name;
    return names;
}

bool RecordMode::isEnabled(const QString &key) const {
    for (const Key &k : keys_)
        if (k.name == key)
            return (k.enabledIn & mode_) != 0;
    return false;
}

bool RecordMode::GiveUp() {
    if (mode_ == Editing) {
        mode_ = Browsing;
        return false;
    }
    mode_ = Initial;
    return true;
}

MsgBox::Shown RecordMode::CloseQuestion() {
    return {QStringLiteral("是否保存修改？"), QString(), MsgBox::Icon::Question,
            MsgBox::Buttons::YesNoCancel};
}

bool RecordMode::QueryClose(const std::function<MsgBox::Answer(const MsgBox::Shown &)> &ask,
                            const std::function<void()> &save, const std::function<void()> &drop) {
    if (!writing())
        return true;
    switch (ask(CloseQuestion())) {
    case MsgBox::Answer::Yes:
        save();
        // save reports nothing back; the mode tells the outcome, so a successful save must have
        // left the writing modes, as Saved() does.
        return !writing();
    case MsgBox::Answer::No:
        drop();
        return true;
    default:
        return false;
    }
}
