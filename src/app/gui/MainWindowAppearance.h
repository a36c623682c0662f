#pragma once

#include "app/gui/MainWindow.h"
#include "appearance/gui/SkinFramework.h"
#include "appearance/StyleForm.h"
#include "widgets/CommandBar.h"
#include "widgets/DockPane.h"
#include "widgets/ThemeColors.h"

#include <QPointer>

// What the appearance window changes: the skin engine, the shared colour
// settings and the bars of the main window.
class MainWindowAppearance : public AppearanceTarget {
public:
    explicit MainWindowAppearance(MainWindow *main) : main_(main) {}

    QList<SkinDescription> EnumerateSkins(const QString &folder, bool searchSubFolders) override {
        return SkinFramework::instance().EnumerateSkins(folder, searchSubFolders);
    }
    SkinProblem LoadSkin(const QString &path, const QString &iniFileName) override {
        return SkinFramework::instance().LoadSkin(path, iniFileName);
    }
    int ApplyOptions() const override { return SkinFramework::instance().applyOptions(); }
    void SetApplyOptions(int options) override { SkinFramework::instance().setApplyOptions(options); }
    void SetCommandBarsColorTheme(int code) override {
        ThemeColors::instance().setSystemTheme(ThemeColors::CommandBars, code);
    }
    void SetTaskPanelColorTheme(int code) override {
        ThemeColors::instance().setSystemTheme(ThemeColors::TaskPanels, code);
    }
    int CommandBarsTheme() const override { return main_ ? main_->CommandBars->theme() : -1; }
    void SetCommandBarsTheme(int code) override {
        if (main_)
            main_->CommandBars->setTheme(code);
    }
    void SetDockingPaneTheme(int code) override {
        if (main_)
            main_->DockingPane->setTheme(code);
    }

private:
    QPointer<MainWindow> main_;
};
