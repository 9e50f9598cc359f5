/*
 * Shows one event-list row field by field, with buttons to step to the next or previous row, copy
 * the shown fields and look the event up. The row shown is kept as text in three hidden edits set
 * by setDetailsCursor: list name, 1-based index and list size. Showing or activating the window
 * reads the index into position_. step then moves position_ inside the list view whose name
 * matches, refills the labels from that view's EventListModel and selects the row there. fields()
 * gathers the labels and description_ for the clipboard text.
 */
#include "event_details_window.h"

#include "event_list_model.h"
#include "event_types.h"
#include "fitted_label.h"
#include "long_text_box.h"
#include "qt_services.h"

#include <QClipboard>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace corvatrix {

namespace {

// Same order as the views passed to the constructor, so index i names lists_[i].
const std::array<QString, 3> kListNames{QStringLiteral("system"), QStringLiteral("application"),
                                        QStringLiteral("security")};

// The window's own type pictures by number: 1 warning, 2 error, 3 information,
// 4 audit success, 5 audit failure (drawn from the list images).
QPixmap detailsPicture(int number)
{
    // Entry 0 is filler so that a picture number indexes its list image directly. A number outside
    // 1 to 5 yields an empty pixmap.
    static const int kListImage[] = {0, kIconWarning, kIconError, kIconInformation, kIconAuditSuccess, kIconAuditFailure};
    if (number < 1 || number > 5)
        return {};
    return QIcon(QStringLiteral(":/icons/types/%1.svg").arg(kListImage[number])).pixmap(32, 32);
}

QIcon clipboardIcon()
{
    static const char kSvg[] =
        "<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16' viewBox='0 0 16 16'>"
        "<rect x='2.5' y='2.5' width='11' height='13' rx='1' fill='#d9b77a' stroke='#7a5a24'/>"
        "<rect x='4.5' y='4.5' width='7' height='9.5' fill='#ffffff' stroke='#8a8a8a'/>"
        "<rect x='5' y='1' width='6' height='3' rx='1' fill='#9a9a9a' stroke='#555555'/>"
        "<path d='M6 7h4M6 9h4M6 11h3' stroke='#555555'/>"
        "</svg>";
    QPixmap pixmap;
    // Drawn from the inline SVG text; if no SVG reader loads it, the pixmap stays null and the
    // button shows no icon.
    pixmap.loadFromData(QByteArray(kSvg), "SVG");
    return QIcon(pixmap);
}

QLabel* valueLabel(const char* name, QWidget* parent)
{
    // A stored field is shown as it is, even when it looks like markup, and
    // a long one does not widen the window.
    auto* label = new FittedLabel(1, parent);
    // "-" stays until a row supplies the field.
    label->setText(QStringLiteral("-"));
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMinimumWidth(200);
    return label;
}

void setIfPresent(QLabel* label, const EventListModel& model, int row, int column)
{
    // A missing cell keeps the label's earlier text, "-" or a value from the row shown before.
    if (model.hasCell(row, column))
        label->setText(model.cell(row, column));
}

}  // namespace

EventDetailsWindow::EventDetailsWindow(const std::array<QTableView*, 3>& lists, LookupFn lookup, QWidget* parent)
    : QWidget(parent, Qt::Dialog), lookup_(std::move(lookup))
{
    for (size_t i = 0; i < lists.size(); ++i)
        lists_[i] = lists[i];
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Event Details"));
    useDialogTitleBar(this);

    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    outer->addLayout(body, 1);

    auto* fields = new QGridLayout;
    body->addLayout(fields, 1);
    dateLabel_ = valueLabel("lbldate", this);
    timeLabel_ = valueLabel("lblTime", this);
    typeLabel_ = valueLabel("lblType", this);
    userLabel_ = valueLabel("lblUser", this);
    computerLabel_ = valueLabel("lblComputer", this);
    sourceLabel_ = valueLabel("lblSource", this);
    eventIdLabel_ = valueLabel("lblEventID", this);
    typePicture_ = new QLabel(this);
    typePicture_->setObjectName(QStringLiteral("Image1"));
    typePicture_->setFixedSize(32, 32);

    int row = 0;
    // Caption in column 0 and value in column 2; column 1 is left for the type picture.
    auto addField = [&](const QString& caption, QWidget* value) {
        fields->addWidget(new QLabel(caption, this), row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        fields->addWidget(value, row, 2);
        ++row;
    };
    addField(QStringLiteral("Date"), dateLabel_);
    addField(QStringLiteral("Time"), timeLabel_);
    // Placed on the row the Type caption takes next, before addField advances row.
    fields->addWidget(typePicture_, row, 1);
    addField(QStringLiteral("Type"), typeLabel_);
    addField(QStringLiteral("User"), userLabel_);
    addField(QStringLiteral("Computer"), computerLabel_);
    addField(QStringLiteral("Source"), sourceLabel_);
    addField(QStringLiteral("Event ID"), eventIdLabel_);
    // The caption spans all three columns; the box below it takes the row that stretches.
    fields->addWidget(new QLabel(QStringLiteral("Description:"), this), row++, 0, 1, 3);
    descriptionBox_ = new LongTextBox(this);
    descriptionBox_->setObjectName(QStringLiteral("txtDesc"));
    fields->addWidget(descriptionBox_, row, 0, 1, 3);
    fields->setRowStretch(row, 1);
    fields->setColumnStretch(2, 1);

    auto* buttons = new QVBoxLayout;
    body->addLayout(buttons);
    auto button = [&](const char* name, const QString& caption, const QString& tooltip) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tooltip);
        b->setFixedWidth(48);
        buttons->addWidget(b);
        return b;
    };
    QPushButton* up = button("CmdUp", QStringLiteral("Up"), QStringLiteral("Scroll up"));
    QPushButton* down = button("CmdDown", QStringLiteral("Dn"), QStringLiteral("Scroll down"));
    QPushButton* clipboard = button("cmdClipboard", QString(), QStringLiteral("Set clipboard"));
    clipboard->setIcon(clipboardIcon());
    QPushButton* lookupButton = button("Command2", QString(), QStringLiteral("Lookup In Microsoft Knowledge Base"));
    lookupButton->setIcon(QIcon(QStringLiteral(":/icons/menu/lookup.svg")));
    buttons->addStretch(1);
    QPushButton* close = button("Command1", QStringLiteral("Close"), QString());
    close->setFixedWidth(64);

    statusText_ = new QLabel(this);
    statusText_->setObjectName(QStringLiteral("St1"));
    statusText_->setFrameShape(QFrame::Panel);
    statusText_->setFrameShadow(QFrame::Sunken);
    outer->addWidget(statusText_);

    // DetailsCursor: fields the user never sees.
    auto hidden = [&](const char* name) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QLatin1String(name));
        box->hide();
        return box;
    };
    listNameField_ = hidden("TxtListName");
    listIndexField_ = hidden("txtListIndex");
    listSizeField_ = hidden("txtListSize");

    connect(up, &QPushButton::clicked, this, &EventDetailsWindow::stepUp);
    connect(down, &QPushButton::clicked, this, &EventDetailsWindow::stepDown);
    connect(clipboard, &QPushButton::clicked, this, &EventDetailsWindow::copyToClipboard);
    connect(lookupButton, &QPushButton::clicked, this, &EventDetailsWindow::lookUpOnline);
    connect(close, &QPushButton::clicked, this, &EventDetailsWindow::closeClicked);

    resize(520, 440);
}

void EventDetailsWindow::fillFromRow(const EventListModel& model, int row)
{
    setIfPresent(typeLabel_, model, row, 0);
    setIfPresent(dateLabel_, model, row, 1);
    setIfPresent(timeLabel_, model, row, 2);
    setIfPresent(sourceLabel_, model, row, 3);
    setIfPresent(eventIdLabel_, model, row, 4);
    setIfPresent(userLabel_, model, row, 5);
    setIfPresent(computerLabel_, model, row, 6);
    // The description is replaced only when the row has a message field.
    if (model.hasCell(row, 7))
        setDescription(model.cell(row, 7));
}

void EventDetailsWindow::setDescription(const QString& message)
{
    // description_ keeps detailsDescription's text for the clipboard, while the box gets it with
    // CR LF turned into LF.
    description_ = detailsDescription(message);
    descriptionBox_->setText(QString(description_).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void EventDetailsWindow::setDetailsCursor(const DetailsCursor& cursor)
{
    listIndexField_->setText(cursor.listIndex);
    listSizeField_->setText(cursor.listSize);
    listNameField_->setText(cursor.listName);
}

DetailsCursor EventDetailsWindow::detailsCursor() const
{
    return {listNameField_->text(), listIndexField_->text(), listSizeField_->text()};
}

void EventDetailsWindow::setTypePicture()
{
    // 0 means no type matched, so the previous picture stays.
    const int picture = DetailsTypeImage(typeLabel_->text());
    if (picture == 0)
        return;
    picture_ = picture;
    typePicture_->setPixmap(detailsPicture(picture));
}

EventDetailsFields EventDetailsWindow::fields() const
{
    EventDetailsFields f;
    f.caption = windowTitle();
    f.type = typeLabel_->text();
    f.date = dateLabel_->text();
    f.time = timeLabel_->text();
    f.source = sourceLabel_->text();
    f.eventId = eventIdLabel_->text();
    f.user = userLabel_->text();
    f.computer = computerLabel_->text();
    f.description = description_;
    return f;
}

bool EventDetailsWindow::event(QEvent* event)
{
    // Both activation and showing re-read the index, so a cursor set while the window is open
    // takes effect on its next activation.
    if (event->type() == QEvent::WindowActivate)
        Activate();
    return QWidget::event(event);
}

void EventDetailsWindow::showEvent(QShowEvent* event)
{
    Activate();
    QWidget::showEvent(event);
}

void EventDetailsWindow::Activate()
{
    // For example "12" gives 12; an empty field gives 0.
    position_ = listIndexField_->text().toInt();
}

void EventDetailsWindow::step(int delta)
{
    // The three names differ, so at most one view is acted on; a name matching none changes
    // nothing but the picture.
    for (size_t i = 0; i < kListNames.size(); ++i) {
        if (listNameField_->text() != kListNames[i])
            continue;
        QTableView* view = lists_[i];
        auto* model = view ? qobject_cast<EventListModel*>(view->model()) : nullptr;
        // Forward needs size above position; back needs position above 1. With size "10" at
        // position 10, stepping down shows "End of Log".
        const bool canMove = delta > 0 ? listSizeField_->text().toInt() > position_ : position_ > 1;
        if (!canMove) {
            statusText_->setText(delta > 0 ? QStringLiteral("End of Log") : QStringLiteral("Begining of Log"));
            continue;
        }
        const int target = position_ + delta;
        // The list may have been refilled behind this window with fewer rows.
        if (!model || target > model->rowCount()) {
            statusText_->setText(QStringLiteral("End of Log"));
            continue;
        }
        position_ = target;
        // position_ is 1-based and model rows are 0-based: moving from 5 to 6 shows row 5.
        fillFromRow(*model, position_ - 1);
        // Written back so the next activation keeps the new position.
        listIndexField_->setText(QString::number(position_));
        view->selectRow(position_ - 1);
        view->scrollTo(model->index(position_ - 1, 0));
        statusText_->setText(QString());
    }
    // Runs after every step, moved or not, from whatever the type label now holds.
    setTypePicture();
}

void EventDetailsWindow::stepDown()
{
    step(+1);
}

void EventDetailsWindow::stepUp()
{
    step(-1);
}

void EventDetailsWindow::copyToClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Cleared first so that only the new text is left on the clipboard.
    clipboard->clear();
    clipboard->setText(EventDetailsText(fields()));
}

void EventDetailsWindow::lookUpOnline()
{
    // With no lookup function the button does nothing; otherwise it gets the event ID and source
    // as shown.
    if (lookup_)
        lookup_(eventIdLabel_->text(), sourceLabel_->text());
}

void EventDetailsWindow::closeClicked()
{
    close();
}

}  // namespace corvatrix
