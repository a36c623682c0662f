#pragma once

// Driving 数据库配置 as a person would, and one start of the program in a
// fresh home that leads to it: shared by the dialog's tests.

#include "GuiTest.h"
#include "TestHome.h"
#include "app/gui/AppFlow.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QTest>

namespace DatabaseSettingsDriver {

// Server, database, user, password: Text1(0) .. Text1(3).
inline QLineEdit *box(QWidget *dialog, int i) {
    return child<QLineEdit>(dialog, QStringLiteral("Text1(%1)").arg(i));
}

inline QStringList boxes(QWidget *dialog) {
    QStringList texts;
    for (int i = 0; i < 4; ++i)
        texts << box(dialog, i)->text();
    return texts;
}

// The four boxes emptied and typed key by key.
inline void fill(QWidget *dialog, const QStringList &values) {
    for (int i = 0; i < 4; ++i) {
        box(dialog, i)->clear();
        typeText(box(dialog, i), values[i]);
    }
}

inline QComboBox *kindBox(QWidget *dialog) {
    return child<QComboBox>(dialog, QStringLiteral("cboKind"));
}

// Chooses the kind of database with the keyboard on the closed list.
inline void chooseKind(QWidget *dialog, const QString &caption) {
    QComboBox *kinds = kindBox(dialog);
    const int target = kinds->findText(caption);
    QVERIFY2(target >= 0, qPrintable(caption));
    kinds->setFocus();
    while (kinds->currentIndex() < target)
        QTest::keyClick(kinds, Qt::Key_Down);
    while (kinds->currentIndex() > target)
        QTest::keyClick(kinds, Qt::Key_Up);
}

// One start of the program in a fresh home of its own store; the login
// window and the dialog it leaves open are closed with it.
struct Session {
    TestHome home;
    SeamRecorder seams;
    AppFlow flow{testStore(), testUser(), testWindows(), testSkin()};
    QString ini = home.file(QStringLiteral("login.ini"));
    ~Session() {
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("frmDBSet") || w->objectName() == QLatin1String("frmLogin"))
                windows << w;
        }
        for (const QPointer<QWidget> &w : windows)
            delete w.data();
    }
};

} // namespace DatabaseSettingsDriver
