#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;
class MainWindow;

// The working windows the function panel opens, by the caption of their
// panel entry ("用户设置", "打印送货", ...). A caption without a window opens
// nothing. The program fills one at start (WorkingWindows) and hands it to
// the main window.
class WindowRegistry {
public:
    using Factory = std::function<QWidget *(MainWindow *main)>;

    struct Entry {
        QString caption;
        QString objectName; // of the window; each window exists once
        Factory create;
    };

    // A caption added again replaces its entry.
    void add(const QString &caption, const QString &objectName, Factory create);
    void remove(const QString &caption);
    // The entry of a caption, compared exactly; null when there is none.
    const Entry *find(const QString &caption) const;

private:
    QList<Entry> entries_;
};
