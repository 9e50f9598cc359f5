/*
 * Builds a small dialog whose text box emits each typed name in upper case through hostEntered and
 * then empties itself for the next name. Enter in the box is caught by the dialog's event filter
 * and always emits, even for an empty box. The Add button emits only when the box holds text. Both
 * routes go through addTyped.
 */
#include "add_host_dialog.h"

#include "qt_services.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace corvatrix {

AddHostDialog::AddHostDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Add Host"));
    useDialogTitleBar(this);
    setAttribute(Qt::WA_DeleteOnClose);

    auto* frame1 = new QGroupBox(QStringLiteral("Add Host"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    nameBox_ = new QLineEdit(frame1);
    nameBox_->setObjectName(QStringLiteral("AddHost"));
    // The dialog watches the box's key presses, so Enter reaches eventFilter before the line edit
    // handles it.
    nameBox_->installEventFilter(this);
    addButton_ = new QPushButton(QStringLiteral("Add"), frame1);
    addButton_->setObjectName(QStringLiteral("Command1"));
    // No default button: Enter belongs to the text box alone.
    addButton_->setAutoDefault(false);
    addButton_->setDefault(false);
    connect(addButton_, &QPushButton::clicked, this, &AddHostDialog::addClicked);

    auto* row = new QHBoxLayout(frame1);
    row->addWidget(nameBox_, 1);
    row->addWidget(addButton_);

    auto* st2 = new QStatusBar(this);
    st2->setObjectName(QStringLiteral("St2"));
    st2->setSizeGripEnabled(false);

    auto* column = new QVBoxLayout(this);
    column->addWidget(frame1);
    column->addWidget(st2);
    setMinimumWidth(340);
}

bool AddHostDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == nameBox_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addTyped();  // whatever the modifiers, and also when the box is empty
            // Returning true consumes the press, so neither the line edit nor the dialog handles
            // the same Enter again.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AddHostDialog::addTyped()
{
    emit hostEntered(nameBox_->text().toUpper());
    // Clearing after the emit leaves the box ready for the next name, while the dialog itself
    // stays open.
    nameBox_->clear();
}

void AddHostDialog::addClicked()
{
    if (!nameBox_->text().isEmpty())
        addTyped();
}

}  // namespace corvatrix
