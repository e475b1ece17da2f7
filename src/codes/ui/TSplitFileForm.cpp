/*
 * Builds the modal split dialog: explanatory lines, a file field with a picker, a block size
 * preset to 5000, and Split and Close buttons. split checks the inputs, then runs
 * codes::splitCodeFile. It forwards progress to the optional progress callback and reports
 * failures through Dialogs. On success it stores the parts count and accepts. Close rejects and
 * leaves partsWritten at 0, and any failure keeps the dialog open with the count unchanged.
 */
#include "codes/ui/TSplitFileForm.h"

#include "codes/CodeFiles.h"
#include "platform/Dialogs.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TSplitFileForm::TSplitFileForm(Dialogs& dialogs, const QString& presetFile, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TSplitFileForm"));
    setWindowTitle(QStringLiteral("Дробление файла csv"));
    setModal(true);
    auto* lay = new QVBoxLayout(this);
    // The lines are plain char literals, so each one is decoded as UTF-8 into its own label.
    for (const char* line : {"При загрузке больших файлов вывод на печать будет происходить",
                             "очень  долго  и велика  вероятность нехватки  памяти  Вашего ПК",
                             "Лучше разделить файл на блоки размером не более  5000  кодов.",
                             "Исходный файл при этом не изменится. В папке рядом с ним ",
                             "будут созданы несколько файлов с суффиксом _Nxx, где хх номер",
                             "блока по порядку. Из этих файлов и следует печатать этикетки"})
        lay->addWidget(new QLabel(QString::fromUtf8(line), this));

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("Файл: "), this));
    edFile = new QLineEdit(presetFile, this);
    edFile->setObjectName(QStringLiteral("edFile"));
    // Stretch factor 1, so the file field takes the spare width of the row and the picker button
    // keeps its size.
    fileRow->addWidget(edFile, 1);
    auto* pick = new QPushButton(QStringLiteral("..."), this);
    pick->setObjectName(QStringLiteral("sbFile"));
    fileRow->addWidget(pick);
    lay->addLayout(fileRow);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("Разделить на блоки по "), this));
    edSize = new QLineEdit(QStringLiteral("5000"), this);
    edSize->setObjectName(QStringLiteral("edSize"));
    edSize->setMaxLength(6);
    // Up to six digits, so at most 999999. An empty field parses to 0, which split rejects.
    edSize->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edSize));
    sizeRow->addWidget(edSize);
    sizeRow->addWidget(new QLabel(QStringLiteral("кодов"), this));
    sizeRow->addStretch();
    lay->addLayout(sizeRow);

    auto* buttons = new QHBoxLayout;
    auto* go = new QPushButton(QStringLiteral("Разделить"), this);
    go->setObjectName(QStringLiteral("btnSplit"));
    auto* close = new QPushButton(QStringLiteral("Закрыть"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    buttons->addStretch();
    buttons->addWidget(go);
    buttons->addWidget(close);
    lay->addLayout(buttons);

    connect(pick, &QPushButton::clicked, this, &TSplitFileForm::pickFile);
    connect(go, &QPushButton::clicked, this, &TSplitFileForm::split);
    connect(close, &QPushButton::clicked, this, &TSplitFileForm::reject);
}

void TSplitFileForm::pickFile()
{
    FileDialogSpec fileDialog;
    fileDialog.title = QStringLiteral("Файл с кодами маркировки");
    fileDialog.filter = QStringLiteral("Файл формата Exel (*.csv)|*.csv|Текстовый файл (*.txt)|*.txt");
    // The picker opens in the folder of the file already named in the field.
    fileDialog.directory = QFileInfo(edFile->text()).absolutePath();
    const OpenResult r = m_dialogs.openFiles(fileDialog);
    // A cancelled picker leaves the field as it was. Only the first chosen file is used.
    if (!r.files.isEmpty())
        edFile->setText(r.files.first());
}

void TSplitFileForm::split()
{
    const QString file = edFile->text().trimmed();
    if (file.isEmpty()) {
        m_dialogs.error(QStringLiteral("Вы не выбрали файл, который нужно разделить."));
        return;
    }
    // toInt gives 0 for an empty field, so size <= 0 catches both an empty and a zero block size.
    const int size = edSize->text().toInt();
    if (size <= 0) {
        m_dialogs.error(QStringLiteral("Укажите размер блока больше нуля."));
        return;
    }
    // progress is checked on each call because it may be unset, and calling an empty std::function
    // throws.
    const codes::SplitResult r = codes::splitCodeFile(file, size, [this](int done, int total) {
        if (progress)
            progress(done, total);
    });
    // (0, 0) hides the progress bar before any message appears, whatever the outcome of the split.
    if (progress)
        progress(0, 0);
    if (r.status == codes::SplitResult::ReadFailed) {
        m_dialogs.error(QStringLiteral("Не удалось открыть файл с кодами маркировки"));
        return;
    }
    if (r.status == codes::SplitResult::WriteFailed) {
        m_dialogs.error(QStringLiteral("Не удалось нарезать файл"));
        return;
    }
    // Recorded before accept, so the caller can read partsWritten once exec returns.
    m_parts = r.partsWritten;
    accept();
}
