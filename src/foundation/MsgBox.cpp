#include "foundation/MsgBox.h"

#include <QMessageBox>
#include <QPointer>
#include <QQueue>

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

} // namespace

MsgBox::Answer MsgBox::show(QWidget *parent, const QString &text, const QString &title, Icon icon,
                            Buttons buttons) {
    Recorder &r = recorder();
    if (r.active) {
        const Shown box{text, title, icon, buttons};
        r.shown.append(box);
        if (r.responder)
            return r.responder(box);
        if (!r.answers.isEmpty())
            return r.answers.dequeue();
        return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
    QMessageBox box(toQt(icon), title, text,
                    buttons == Buttons::Ok ? QMessageBox::Ok : (QMessageBox::Yes | QMessageBox::No), parent);
    box.setObjectName(QStringLiteral("MsgBox"));
    const int answer = box.exec();
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    return answer == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

MsgBox::Presenter MsgBox::presenterFor(QWidget *parent) {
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

QList<MsgBox::Shown> MsgBox::Test::takeShown() {
    QList<Shown> all;
    all.swap(recorder().shown);
    return all;
}
