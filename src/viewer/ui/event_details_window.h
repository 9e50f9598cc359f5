#pragma once

#include "event_details.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace corvatrix {

class EventListModel;
class LongTextBox;

// DetailsCursor: what the window knows of the list it shows, as the texts of
// its hidden fields TxtListName, txtListIndex and txtListSize.
struct DetailsCursor {
    QString listName;   // "system", "application" or "security"
    QString listIndex;  // 1-based number of the row shown
    QString listSize;   // the list's row count when the window was opened
};

// Form2: one row of an event list, field by field. It keeps no copy of the
// list: every step reads the main window's list again.
class EventDetailsWindow : public QWidget {
    Q_OBJECT
public:
    using LookupFn = std::function<void(const QString& code, const QString& source)>;

    // The lists in the order system, application, security.
    EventDetailsWindow(const std::array<QTableView*, 3>& lists, LookupFn lookup, QWidget* parent);

    // Fills the fields from a row (0-based); a field whose cell the row lacks
    // keeps its text.
    void fillFromRow(const EventListModel& model, int row);
    void setDetailsCursor(const DetailsCursor& cursor);
    DetailsCursor detailsCursor() const;
    // Image1 from lblType by DetailsTypeImage; an unknown type leaves it.
    void setTypePicture();
    int typePicture() const { return picture_; }  // 0: no picture
    int currentPosition() const { return position_; }
    EventDetailsFields fields() const;

    void Activate();
    void stepDown();
    void stepUp();
    void copyToClipboard();
    void lookUpOnline();
    void closeClicked();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void step(int delta);
    void setDescription(const QString& message);

    std::array<QPointer<QTableView>, 3> lists_;
    LookupFn lookup_;

    QLabel* dateLabel_ = nullptr;
    QLabel* timeLabel_ = nullptr;
    QLabel* typeLabel_ = nullptr;
    QLabel* userLabel_ = nullptr;
    QLabel* computerLabel_ = nullptr;
    QLabel* sourceLabel_ = nullptr;
    QLabel* eventIdLabel_ = nullptr;
    LongTextBox* descriptionBox_ = nullptr;
    QLabel* typePicture_ = nullptr;
    QLabel* statusText_ = nullptr;
    QLineEdit* listNameField_ = nullptr;
    QLineEdit* listIndexField_ = nullptr;
    QLineEdit* listSizeField_ = nullptr;

    QString description_;  // txtDesc's text with its CR LF line breaks
    int picture_ = 0;
    int position_ = 0;     // the row shown, 1-based
};

}  // namespace corvatrix
