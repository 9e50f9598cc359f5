#pragma once

#include <QFrame>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace corvatrix {

// The "Search/Analysis" page of the left tab strip: the overall analysis with
// its three log boxes and the export, and the text search with its history.
class SearchAnalysisPage : public QFrame {
    Q_OBJECT
public:
    explicit SearchAnalysisPage(QWidget* parent = nullptr);

    // Overall Analysis
    QCheckBox* analyseSystem() const { return check4_; }
    QCheckBox* analyseApplication() const { return check5_; }
    QCheckBox* analyseSecurity() const { return check6_; }
    QPushButton* analyseButton() const { return command3_; }
    QPushButton* exportButton() const { return command7_; }
    // Search Specific String
    QCheckBox* searchSystem() const { return check1_; }
    QCheckBox* searchApplication() const { return check2_; }
    QCheckBox* searchSecurity() const { return check3_; }
    QLineEdit* searchText() const { return txtSearch_; }
    QPushButton* searchButton() const { return command4_; }
    QPlainTextEdit* searchHistory() const { return txtSearchHist_; }
    QPushButton* clearHistoryButton() const { return command5_; }

private:
    QCheckBox* check4_ = nullptr;
    QCheckBox* check5_ = nullptr;
    QCheckBox* check6_ = nullptr;
    QPushButton* command3_ = nullptr;
    QPushButton* command7_ = nullptr;
    QCheckBox* check1_ = nullptr;
    QCheckBox* check2_ = nullptr;
    QCheckBox* check3_ = nullptr;
    QLineEdit* txtSearch_ = nullptr;
    QPushButton* command4_ = nullptr;
    QPlainTextEdit* txtSearchHist_ = nullptr;
    QPushButton* command5_ = nullptr;
};

}  // namespace corvatrix
