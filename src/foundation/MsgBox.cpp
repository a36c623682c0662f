/*
 * Shows a message as a modal Qt box and turns the button pressed into an Answer or, while
 * recording is on, stores the message and answers it without a window. Presenters from
 * presenterFor end in show too, so they follow the same switch. The Test functions and show share
 * one process-wide recorder; startRecording clears it, so answers and a responder must be set
 * after that call.
 */
#include "foundation/MsgBox.h"

#include <QCoreApplication>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QQueue>

#include <memory>

namespace {

struct Recorder {
    bool active = false;
    QQueue<MsgBox::Answer> answers;
    std::function<MsgBox::Answer(const MsgBox::Shown &)> responder;
    QList<MsgBox::Shown> shown;
};

Recorder &recorder() {
    static Recorder r;
    return r;
}

QMessageBox::Icon toQt(MsgBox::Icon icon) {
    switch (icon) {
    case MsgBox::Icon::Information:
        return QMessageBox::Information;
    case MsgBox::Icon::Warning:
        return QMessageBox::Warning;
    case MsgBox::Icon::Question:
        return QMessageBox::Question;
    case MsgBox::Icon::Critical:
        return QMessageBox::Critical;
    case MsgBox::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// The box as the program shows it; Escape and the close box answer No, or
// Cancel where Cancel is offered.
std::unique_ptr<QMessageBox> makeBox(const MsgBox::Shown &m, QWidget *parent) {
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (m.buttons == MsgBox::Buttons::YesNo)
        buttons = QMessageBox::Yes | QMessageBox::No;
    else if (m.buttons == MsgBox::Buttons::YesNoCancel)
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    auto box = std::make_unique<QMessageBox>(toQt(m.icon), m.title, m.text, buttons, parent);
    box->setObjectName(QStringLiteral("MsgBox"));
    return box;
}

} // namespace

MsgBox::Answer MsgBox::show(QWidget *parent, const QString &text, const QString &title, Icon icon,
                            Buttons buttons) {
    Recorder &r = recorder();
    if (r.active) {
        const Shown box{text, title, icon, buttons};
        // Stored before the responder runs, so a responder that reads shown() finds the current
        // message last.
        r.shown.append(box);
        if (r.responder)
            return r.responder(box);
        // Queued answers go out in the order they were added and are not matched against the
        // buttons offered.
        if (!r.answers.isEmpty())
            return r.answers.dequeue();
        return unanswered(buttons);
    }
    const std::unique_ptr<QMessageBox> box = makeBox({text, title, icon, buttons}, parent);
    const int answer = box->exec();
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return answer == QMessageBox::Yes ? Answer::Yes : Answer::No;
    case Buttons::YesNoCancel:
        break;
    }
    return answer == QMessageBox::Yes ? Answer::Yes : answer == QMessageBox::No ? Answer::No : Answer::Cancel;
}

MsgBox::Presenter MsgBox::presenterFor(QWidget *parent) {
    // A presenter can outlive its window; the guarded pointer then turns null and the box opens
    // without a parent.
    QPointer<QWidget> guarded(parent);
    return [guarded](const Shown &m) {
        return show(guarded.data(), m.text, m.title, m.icon, m.buttons);
    };
}

void MsgBox::Test::startRecording() {
    recorder() = Recorder();
    recorder().active = true;
}

void MsgBox::Test::stopRecording() {
    // A fresh recorder is inactive, so the next show opens a real box; messages not yet read are
    // dropped.
    recorder() = Recorder();
}

void MsgBox::Test::queueAnswer(Answer answer) {
    recorder().answers.enqueue(answer);
}

void MsgBox::Test::setResponder(std::function<Answer(const Shown &)> responder) {
    recorder().responder = std::move(responder);
}

QList<MsgBox::Shown> MsgBox::Test::shown() {
    return recorder().shown;
}

QImage MsgBox::Test::picture(const Shown &message) {
    const std::unique_ptr<QMessageBox> box = makeBox(message, nullptr);
    box->show();
    // show() returns at once, unlike exec(), so pending events are run here to let the box paint
    // before it is grabbed.
    QCoreApplication::processEvents();
    const QImage image = box->grab().toImage();
    box->close();
    return image;
}

QList<MsgBox::Shown> MsgBox::Test::takeShown() {
    QList<Shown> all;
    // The swap empties the list while recording goes on, with queue and responder kept.
    all.swap(recorder().shown);
    return all;
}
