/*
 * Passes each change from the appearance window to the object that holds it: skins and apply
 * options to the engine, colour themes to the colours the engine shares with the bars, and bar
 * themes to the main window. It keeps no settings itself, so reads ask those objects.
 */
#pragma once

#include "app/gui/MainWindow.h"
#include "appearance/StyleForm.h"
#include "appearance/gui/SkinFramework.h"
#include "widgets/ThemeColors.h"

#include <QPointer>

// What the appearance window changes: the skin engine, its shared colour
// settings and the bars of the main window.
class MainWindowAppearance : public AppearanceTarget {
public:
    MainWindowAppearance(MainWindow *main, SkinFramework &skin) : main_(main), skin_(skin) {}

    QList<SkinDescription> enumerateSkins(const QString &folder, bool searchSubFolders) override {
        return skin_.enumerateSkins(folder, searchSubFolders);
    }
    SkinProblem loadSkin(const QString &path, const QString &iniFileName) override {
        return skin_.loadSkin(path, iniFileName);
    }
    int applyOptions() const override { return skin_.applyOptions(); }
    void setApplyOptions(int options) override { skin_.setApplyOptions(options); }
    void setCommandBarsColorTheme(int code) override {
        skin_.colors().setSystemTheme(ThemeColors::CommandBars, code);
    }
    void setTaskPanelColorTheme(int code) override {
        skin_.colors().setSystemTheme(ThemeColors::TaskPanels, code);
    }
    // -1 stands for a main window that is gone; the setters then do nothing.
    int commandBarsTheme() const override { return main_ ? main_->commandBarTheme() : -1; }
    void setCommandBarsTheme(int code) override {
        if (main_)
            main_->setCommandBarTheme(code);
    }
    void setDockingPaneTheme(int code) override {
        if (main_)
            main_->setDockPaneTheme(code);
    }

private:
    // Turns null when the main window deletes itself on closing. The engine is a plain reference
    // and must outlive this object.
    QPointer<MainWindow> main_;
    SkinFramework &skin_;
};
