#pragma once

#include <QDialog>

#include <array>

class QRadioButton;
class QStatusBar;

namespace corvatrix {

class ChartControl;
class EventListModel;

// Form5, "Grahpical Analysis": counts the rows the main window's event lists
// show now by their type icon and draws one list's counts as bars or a pie.
// Each opening is a new window, starting with the System log as bars.
class GraphWindow : public QDialog {
    Q_OBJECT
public:
    // The lists in the order system, application, security; selectedHost is
    // the text of the main window's host field (txtSelectedHost).
    GraphWindow(const std::array<const EventListModel*, 3>& lists, const QString& selectedHost,
                QWidget* parent = nullptr);

    // Counts the list named "systemlog", "applog" or "seclog" (exactly) into
    // the chart; any other name changes nothing.
    void LogAnalyze(const QString& logName);

    ChartControl* chart() const { return pie_; }

private:
    std::array<const EventListModel*, 3> lists_;
    ChartControl* pie_ = nullptr;
    QRadioButton* option1_ = nullptr;  // System Log
    QRadioButton* option5_ = nullptr;  // Bar Graph
    QStatusBar* statusBar1_ = nullptr;
};

}  // namespace corvatrix
