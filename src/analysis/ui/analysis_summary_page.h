#pragma once

#include <QString>
#include <QWidget>

#include <array>

class QLabel;
class QRadioButton;

namespace corvatrix {

class ChartControl;
class ReportList;

// The Analysis Summary: for each log a chart of the type shares with its pie
// and bar options, and the list of event codes with their instances.
class AnalysisSummaryPage : public QWidget {
    Q_OBJECT
public:
    // Summaries in the order system, application, security.
    struct Summary {
        ChartControl* chart = nullptr;        // sysPie, appPie, SecPie
        QRadioButton* pieOption = nullptr;
        QRadioButton* barOption = nullptr;
        ReportList* list = nullptr;           // ListView2, ListView3, ListView4
    };

    explicit AnalysisSummaryPage(QWidget* parent = nullptr);

    const Summary& summary(int index) const { return summaries_[size_t(index)]; }
    ReportList* firstList() const { return summaries_[0].list; }
    QLabel* eventDetail() const { return lblEventDetail_; }

    // Every column of every chart set to "0".
    void zeroCharts();

    // lblselectedTab2: the list right-clicked last, "list2", "list3" or "list4".
    QString selectedListKey() const { return selectedListKey_; }
    void setSelectedListKey(const QString& key) { selectedListKey_ = key; }
    // The list the key names (without regard to case); null for any other key.
    ReportList* selectedList() const;

private:
    std::array<Summary, 3> summaries_;
    QLabel* lblEventDetail_ = nullptr;
    QString selectedListKey_ = QStringLiteral("lblselectedTab2");
};

}  // namespace corvatrix
