/*
 * Builds the Search/Analysis page as two group boxes in a vertical layout, the overall analysis
 * box above the string search box, and keeps pointers to their controls for the accessors. No
 * signals are connected here: whoever owns the page reads the check boxes and handles the buttons.
 */
#include "search_analysis_page.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvatrix {

namespace {

// Creates a check box owned by frame, gives it an object name so it can be found by name, and
// appends it to layout.
QCheckBox* box(QWidget* frame, QLayout* layout, const char* name, const char* caption)
{
    auto* b = new QCheckBox(QLatin1String(caption), frame);
    b->setObjectName(QLatin1String(name));
    layout->addWidget(b);
    return b;
}

// Unlike box, this adds nothing to a layout, so the caller places the button itself.
QPushButton* button(QWidget* frame, const char* name, const char* caption, const char* tooltip)
{
    auto* b = new QPushButton(QLatin1String(caption), frame);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(QLatin1String(tooltip));
    return b;
}

}  // namespace

SearchAnalysisPage::SearchAnalysisPage(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PosFrame1(1)"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);

    auto* frame5 = new QGroupBox(QStringLiteral("Overall Analysis"), this);
    frame5->setObjectName(QStringLiteral("Frame5"));
    auto* f5 = new QVBoxLayout(frame5);
    check4_ = box(frame5, f5, "Check4", "System Logs");
    check5_ = box(frame5, f5, "Check5", "Application Logs");
    check6_ = box(frame5, f5, "Check6", "Security Logs");
    command3_ = button(frame5, "Command3", "Overall Analysis For All Hosts", "Perform overall analysis of event logs");
    command7_ = button(frame5, "Command7", "Export Report To Excel", "Export the generated report to excel format");
    f5->addWidget(command3_);
    f5->addWidget(command7_);
    v->addWidget(frame5);

    auto* frame1 = new QGroupBox(QStringLiteral("Search Specific String"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* f1 = new QVBoxLayout(frame1);
    check1_ = box(frame1, f1, "Check1", "Search in System Logs");
    check2_ = box(frame1, f1, "Check2", "Search in Application Logs");
    check3_ = box(frame1, f1, "Check3", "Search in Security Logs");
    txtSearch_ = new QLineEdit(frame1);
    txtSearch_->setObjectName(QStringLiteral("TxtSearch"));
    txtSearch_->setToolTip(QStringLiteral("Enter strings to search for in all the logs..."));
    f1->addWidget(txtSearch_);
    command4_ = button(frame1, "Command4", "Search", "Search specified string in the logs");
    f1->addWidget(command4_);
    txtSearchHist_ = new QPlainTextEdit(frame1);
    txtSearchHist_->setObjectName(QStringLiteral("txtSearchHist"));
    // Stretch factor 1 lets the history take the spare height inside the search box.
    f1->addWidget(txtSearchHist_, 1);
    command5_ = button(frame1, "Command5", "Clear", "Clear search history");
    f1->addWidget(command5_);
    // The search box also gets stretch 1, so it takes the page's spare height while the analysis
    // box keeps its size hint.
    v->addWidget(frame1, 1);
}

}  // namespace corvatrix
