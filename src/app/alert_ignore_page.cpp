/*
 * Builds the Alert/Ignore page from two PatternListEditor objects that differ only in their
 * Design: one over the alert patterns file and one over the ignore list file in the data folder.
 * Each editor keeps its list widget in step with its file. Add and remove write the file through
 * the pattern-file helpers and then call load, which reads the file back into the list. Clicking a
 * row copies its text into the entry box, and remove works on that text. Failures are reported
 * through Prompts and leave the list as it was.
 */
#include "alert_ignore_page.h"

#include "pattern_list.h"
#include "program_info.h"
#include "report_list.h"
#include "services.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvatrix {

PatternListEditor::PatternListEditor(const Design& design, QString path, StatusPanels& panels,
                                     Prompts& prompts, QWidget* page)
    : QObject(page), design_(design), path_(std::move(path)), panels_(panels), prompts_(prompts)
{
    // Both frames are parented to the page, not to this QObject, so the page owns them and places
    // them in its own layout.
    listFrame_ = new QGroupBox(design_.listCaption, page);
    listFrame_->setObjectName(QLatin1String(design_.listFrame));
    auto* l = new QVBoxLayout(listFrame_);
    list_ = new ReportList({QStringLiteral("Alert Pattern Strings")}, listFrame_);
    list_->setObjectName(QLatin1String(design_.list));
    list_->horizontalHeader()->setStretchLastSection(true);
    l->addWidget(list_);

    editorFrame_ = new QGroupBox(design_.editorCaption, page);
    editorFrame_->setObjectName(QLatin1String(design_.editorFrame));
    auto* h = new QHBoxLayout(editorFrame_);
    entryBox_ = new QLineEdit(editorFrame_);
    entryBox_->setObjectName(QLatin1String(design_.entryBox));
    auto* add = new QPushButton(QStringLiteral("&add"), editorFrame_);
    add->setObjectName(QLatin1String(design_.addButton));
    add->setToolTip(design_.addTip);
    auto* remove = new QPushButton(QStringLiteral("&del"), editorFrame_);
    remove->setObjectName(QLatin1String(design_.removeButton));
    remove->setToolTip(design_.removeTip);
    for (QPushButton* b : {add, remove})
        b->setFixedWidth(44);
    h->addWidget(entryBox_, 1);
    h->addWidget(add);
    h->addWidget(remove);

    connect(add, &QPushButton::clicked, this, &PatternListEditor::addClicked);
    connect(remove, &QPushButton::clicked, this, &PatternListEditor::removeClicked);
    // Selecting a row fills the box, so removing an entry means clicking it and then pressing del.
    connect(list_, &ReportList::rowClicked, this, [this](int row) { entryBox_->setText(list_->itemText(row)); });
}

QStringList PatternListEditor::entries() const
{
    QStringList items;
    // Reads the entries as the list shows them, which is the file's content as of the last
    // successful load.
    items.reserve(list_->rowCount());
    for (int row = 0; row < list_->rowCount(); ++row)
        items.append(list_->itemText(row));
    return items;
}

QString PatternListEditor::writeFailure(const QString& error) const
{
    return QStringLiteral("Could not write \"%1\": %2. The list is left as it was.").arg(path_, error);
}

void PatternListEditor::load()
{
    const PatternLoad load = loadPatternFile(path_);
    // A failed read shows a warning and keeps the list's current items.
    if (load.status == PatternFileStatus::Failed) {
        prompts_.message(QStringLiteral("Could not read \"%1\": %2. The list is left as it was.").arg(path_, load.error),
                         Prompts::Icon::Warning);
        return;
    }
    if (load.status == PatternFileStatus::Created)
        return;  // a new empty file; the list keeps its items
    // Only a successful read replaces the list: it is cleared, then filled in file order.
    list_->clearItems();
    for (const QString& entry : load.entries)
        list_->addItem(entry);
}

bool PatternListEditor::appendEntry(const QString& entry)
{
    QString error;
    const PatternFileStatus status = appendPatternEntry(path_, entry, &error);
    // On failure the box keeps its text for another try, because addClicked clears it only when
    // this returns true.
    if (status == PatternFileStatus::Failed) {
        prompts_.message(writeFailure(error), Prompts::Icon::Warning);
        return false;
    }
    // Created means the file is new, so status panel 1 shows the design's modified text.
    if (status == PatternFileStatus::Created)
        panels_.setPanelText(1, design_.modifiedText);
    // Reload so the list shows the file, including the entry just appended.
    load();
    return true;
}

void PatternListEditor::addClicked()
{
    // Only the ignore list skips an empty box; the alert list passes empty text on to appendEntry.
    if (design_.ignoresEmptyAdd && entryBox_->text().isEmpty())
        return;
    if (appendEntry(entryBox_->text()))
        entryBox_->clear();
}

void PatternListEditor::removeClicked()
{
    QString error;
    // The helper is given the entries as the list shows them, together with the box's text; the
    // box can hold any typed text, not only a listed entry.
    const PatternFileStatus status = rewritePatternFileWithout(path_, entries(), entryBox_->text(), &error);
    if (status == PatternFileStatus::Failed) {
        prompts_.message(writeFailure(error), Prompts::Icon::Warning);
        return;
    }
    if (status == PatternFileStatus::Created)
        panels_.setPanelText(1, design_.modifiedText);
    // The box is cleared only after a successful write, and the list is then read again from the
    // file.
    entryBox_->clear();
    load();
}

AlertIgnorePage::AlertIgnorePage(const QString& dataFolder, StatusPanels& panels, Prompts& prompts, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("PosFrame1(2)"));
    // Field order follows Design: list frame, caption, list, editor frame, caption, entry box, add
    // button and tip, remove button and tip, modified text, ignoresEmptyAdd.
    const PatternListEditor::Design alertDesign{
        "Frame2", QStringLiteral("Highlight On Event Codes.."), "AlertList",
        "Frame4", QStringLiteral("Add/Remove Event Alert Code"), "TxtAlert",
        "Command1", QStringLiteral("Add pattern"), "Command6", QStringLiteral("Remove pattern"),
        QStringLiteral("Alert Pattern file modified.."), false};
    const PatternListEditor::Design ignoreDesign{
        "Frame10", QStringLiteral("Ignored Events"), "IgnoreList",
        "Frame11", QStringLiteral("Add/Remove Ignore Event Codes"), "txtIgnore",
        "Command2", QStringLiteral("Add ignore event code"), "Command8", QStringLiteral("Remove ignore event code"),
        QStringLiteral("Ignore list modified.."), true};
    // Each editor's path is its file name joined onto dataFolder. No load is called here, so the
    // lists start empty.
    alerts_ = new PatternListEditor(alertDesign, joinPath(dataFolder, kAlertPatternsFile), panels, prompts, this);
    ignored_ = new PatternListEditor(ignoreDesign, joinPath(dataFolder, kIgnoreListFile), panels, prompts, this);
    ignored_->list()->setToolTip(QStringLiteral("Ignored event list (will not be shown in the view)"));

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    // Each list frame takes stretch 1, so the two lists share the spare height equally while the
    // editor rows keep their size.
    v->addWidget(alerts_->listFrame(), 1);
    v->addWidget(alerts_->editorFrame());
    v->addWidget(ignored_->listFrame(), 1);
    v->addWidget(ignored_->editorFrame());
}

}  // namespace corvatrix
