#pragma once

#include "services.h"

#include <QFrame>

class QLabel;
class QProgressBar;

namespace corvatrix {

// st1: the main window's status bar of five panels, with the progress bar
// pbar1 that start-up moves into panel 2.
class StatusBar : public QFrame, public StatusPanels, public ProgressSink {
    Q_OBJECT
public:
    // The progress bar is made hidden in progressParent until placeProgressBar().
    StatusBar(QWidget* parent, QWidget* progressParent);

    void placeProgressBar();

    // StatusPanels
    void setPanelText(int panel, const QString& text) override;
    QString panelText(int panel) const override;
    // ProgressSink
    void setProgressMaximum(int maximum) override;
    void setProgressValue(int value) override;
    int progressValue() const override;
    int progressMaximum() const override;
    void setProgressVisible(bool visible) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void layOutPanels();

    QLabel* panels_[5] = {};
    QProgressBar* pbar1_ = nullptr;
    int maximum_ = 100;
};

}  // namespace corvatrix
