#pragma once

#include <QScrollArea>

class QToolButton;
class QVBoxLayout;
class ThemeColors;

// A vertical list of captioned groups, each holding clickable link entries.
// Groups and entries carry no ids: an entry is known by its caption. A click
// on the group's caption folds the group.
class TaskPanel : public QScrollArea {
    Q_OBJECT
public:
    // The visual styles, by the numbers the pop-up menu of the main window uses.
    enum Style {
        WinXP = 2,
        Office2000Plain = 3,
        Office2003Plain = 5,
        Toolbox = 8,
        Office2003 = 12,
        Office2007 = 13
    };

    // The panel draws in the task panels' colours of the set handed in.
    explicit TaskPanel(const ThemeColors &colors, QWidget *parent = nullptr);

    void removeAllGroups();
    // Adds a group; the following entries go into it.
    void addGroup(const QString &caption);
    void addLink(const QString &caption, const QIcon &icon = {});

    int groupCount() const;
    QString groupCaption(int group) const;
    QStringList links(int group) const;
    QToolButton *linkButton(int group, int index) const;
    QToolButton *groupHeader(int group) const;

    void setVisualStyle(int style);
    int visualStyle() const { return style_; }

Q_SIGNALS:
    void linkClicked(const QString &caption);
    // A right mouse button pressed anywhere on the panel.
    void rightClicked(const QPoint &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Group {
        QWidget *frame;
        QToolButton *header;
        QWidget *body;
        QVBoxLayout *bodyLayout;
        QList<QToolButton *> links;
    };
    void watch(QWidget *w);

    const ThemeColors &colors_;
    QWidget *content_;
    QVBoxLayout *layout_;
    QList<Group> groups_;
    int style_ = WinXP;
};
