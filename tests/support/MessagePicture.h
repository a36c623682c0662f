#pragma once

#include "foundation/MessageTypes.h"

#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>

// A picture of the window with the message box over its middle, as a person
// sees it, saved under the file name in the current folder (the build folder).
inline void saveWithMessage(QWidget *window, const MsgBox::Shown &message, const QString &fileName) {
    const QMessageBox::Icon icon = message.icon == MsgBox::Icon::Information ? QMessageBox::Information
                                   : message.icon == MsgBox::Icon::Warning   ? QMessageBox::Warning
                                   : message.icon == MsgBox::Icon::Question  ? QMessageBox::Question
                                   : message.icon == MsgBox::Icon::Critical  ? QMessageBox::Critical
                                                                             : QMessageBox::NoIcon;
    QMessageBox box(icon, message.title, message.text,
                    message.buttons == MsgBox::Buttons::Ok ? QMessageBox::Ok
                                                           : QMessageBox::Yes | QMessageBox::No,
                    window);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QPixmap picture = window->grab();
    const QPixmap boxPicture = box.grab();
    QPainter painter(&picture);
    painter.drawPixmap((picture.width() - boxPicture.width()) / 2,
                       (picture.height() - boxPicture.height()) / 2, boxPicture);
    painter.end();
    box.close();
    QVERIFY(picture.save(QDir::current().filePath(fileName)));
}
