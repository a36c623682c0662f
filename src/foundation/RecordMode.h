#pragma once

#include "foundation/MessageTypes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The mode of a window that shows and writes one record at a time (the
// ticket window, the user and the department list): nothing shown, a record
// shown, a new record being typed, the shown record being corrected. The
// mode alone decides which toolbar keys are enabled and whether the entry
// fields take typing; the window's logic moves it on and keeps no flag of
// its own beside it.
class RecordMode {
public:
    enum Mode : unsigned { Initial = 1, Browsing = 2, Adding = 4, Editing = 8 };
    // A set of modes, or'ed together.
    using Modes = unsigned;
    static constexpr Modes Writing = Adding | Editing;
    static constexpr Modes Always = Initial | Browsing | Writing;

    // A toolbar key and the modes in which it is enabled.
    struct Key {
        QString name;
        Modes enabledIn = 0;
    };

    // The window's toolbar keys, in toolbar order. It starts in Initial.
    explicit RecordMode(QList<Key> keys);

    Mode mode() const { return mode_; }
    bool adding() const { return mode_ == Adding; }
    bool editing() const { return mode_ == Editing; }
    // A new record or a correction is being typed: the entry fields take typing.
    bool writing() const { return (mode_ & Writing) != 0; }

    // The keys' names, in toolbar order.
    QStringList keys() const;
    // Whether the key is enabled in the present mode; a key not in the table never is.
    bool isEnabled(const QString &key) const;

    // Opening the window, or a record set that was left: nothing shown.
    void Start() { mode_ = Initial; }
    // Records shown (or about to be, by a search).
    void Browse() { mode_ = Browsing; }
    // 新增: an empty record to type.
    void Add() { mode_ = Adding; }
    // 更新: the shown record to correct.
    void Edit() { mode_ = Editing; }
    // 放弃: a correction returns to the record as it is stored (Browsing);
    // a new record, or browsing, returns to the initial mode. True when the
    // record shown is dropped, so that the window empties its fields.
    bool GiveUp();
    // After a successful save, as 放弃 would: the saved correction stays
    // shown (Browsing), a saved new record is cleared away (Initial, true).
    bool Saved() { return GiveUp(); }

    // The question asked before the window closes while a record is being
    // written (离开, its close box, the main window closing); its title is
    // the window's.
    static MsgBox::Shown CloseQuestion();
    // Before the window closes. Nothing written: true, without a question.
    // Otherwise asks CloseQuestion(): 是 calls save, and the window may
    // close when that left the writing modes (a failed save keeps the window
    // and what was typed); 否 calls drop (放弃, so that a second close asks
    // nothing) and the window may close; 取消 keeps everything: false.
    bool QueryClose(const std::function<MsgBox::Answer(const MsgBox::Shown &)> &ask,
                    const std::function<void()> &save, const std::function<void()> &drop);

private:
    QList<Key> keys_;
    Mode mode_ = Initial;
};
