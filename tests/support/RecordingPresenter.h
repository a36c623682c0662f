#pragma once

#include "foundation/MessageTypes.h"

#include <QList>
#include <QStringList>

#include <optional>

// Where the messages of a window's core go in a test without a screen: each
// is recorded; a question takes the next queued answer, or, when none is
// queued, `otherwise` (by default the answer of a box closed without a
// choice).
struct RecordingPresenter {
    QList<MsgBox::Shown> messages;
    QList<MsgBox::Answer> answers;
    std::optional<MsgBox::Answer> otherwise;

    RecordingPresenter() = default;
    explicit RecordingPresenter(MsgBox::Answer unqueued) : otherwise(unqueued) {}
    RecordingPresenter(const RecordingPresenter &) = delete;
    RecordingPresenter &operator=(const RecordingPresenter &) = delete;

    // To hand to the form (setPresenter); it records here.
    MsgBox::Presenter presenter() {
        return [this](const MsgBox::Shown &m) {
            messages << m;
            if (!answers.isEmpty() && m.buttons != MsgBox::Buttons::Ok)
                return answers.takeFirst();
            return otherwise ? *otherwise : MsgBox::unanswered(m.buttons);
        };
    }

    // The texts shown so far, forgotten once read.
    QStringList texts() {
        QStringList t;
        for (const MsgBox::Shown &m : messages)
            t << m.text;
        messages.clear();
        return t;
    }
};
