#pragma once

#include <QWidget>

#include <memory>

class AppearanceTarget;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class StyleForm;
struct SkinProblem;

// The appearance window: skins, colour schemes, font sizes, what the skin
// paints, and the visual theme of the main window's bars. Every choice takes
// effect at once on the whole program and is not stored.
class AppearanceWindow : public QWidget {
    Q_OBJECT
public:
    // The target carries every choice to the skin engine and the main window's bars.
    explicit AppearanceWindow(std::unique_ptr<AppearanceTarget> target, QWidget *parent = nullptr);
    ~AppearanceWindow() override;

    StyleForm *form() const { return form_; }

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Grows the window when a larger font needs more room, within the main
    // window's client area; beyond that the pages scroll.
    void fitContents();
    void buildSkinsPage();
    void buildThemesPage();
    void refresh();
    void showRefusal(const QString &path, const SkinProblem &problem);
    void closeWindow();

    std::unique_ptr<AppearanceTarget> target_;
    StyleForm *form_;
    QTabWidget *pages_;
    QWidget *skinsPage_;
    QWidget *themesPage_;
    QRadioButton *localSkinsOption_;
    QRadioButton *systemSkinsOption_;
    QListWidget *skinList_;
    QLabel *colorSchemeLabel_;
    QComboBox *colorSchemeBox_;
    QLabel *fontSizeLabel_;
    QComboBox *fontSizeBox_;
    QGroupBox *paintedPartsFrame_;
    QCheckBox *applyFontBox_;
    QCheckBox *applyFramesBox_;
    QCheckBox *applyColorsBox_;
    QGroupBox *themesFrame_;
    QList<QRadioButton *> themeOptions_; // in the order of StyleForm::themes()
    QPushButton *leaveButton_;
};
