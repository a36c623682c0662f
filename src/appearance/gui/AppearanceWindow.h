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

    QTabWidget *TabControl;
    QWidget *TabControlPage1;
    QWidget *TabControlPage2;
    QRadioButton *optLocalSkins;
    QRadioButton *optSystemSkins;
    QListWidget *lstSkins;
    QLabel *lblColorScheme;
    QComboBox *cboColorScheme;
    QLabel *lblFontSize;
    QComboBox *cboFontSize;
    QGroupBox *frmOptions;
    QCheckBox *chkApplyMetrics;
    QCheckBox *chkApplyFrameSkin;
    QCheckBox *chkApplyColors;
    QGroupBox *frmThemes;
    QList<QRadioButton *> themeOptions; // in the order of StyleForm::Themes()
    QPushButton *Command1;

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
};
