/*
 * Shows a permit-register answer in a read-only rich-text view, with one styled paragraph for each
 * line that circulation::permitLines yields, and offers copy and select-all as context-menu
 * actions. Printing and saving both work from the view's plain text. The print button hands that
 * text to the optional print callback. save writes it as UTF-8 to a .txt file chosen through the
 * Dialogs service. showAnswer both fills and shows the dialog.
 */
#include "circulation/ui/TInfoRD.h"

#include "circulation/Correction.h"
#include "core/AtomicFile.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

TInfoRD::TInfoRD(Dialogs& dialogs, QWidget* parent) : QDialog(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("TInfoRD"));
    setWindowTitle(QStringLiteral("Разрешительный документ"));
    resize(700, 520);
    reInfo = new QTextEdit(this);
    reInfo->setObjectName(QStringLiteral("reInfo"));
    reInfo->setReadOnly(true);
    // With ActionsContextMenu the right-click menu lists exactly the actions added to reInfo, so
    // only copy and select-all appear.
    reInfo->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QStringLiteral("Копировать"), reInfo);
    copy->setShortcut(QKeySequence(QStringLiteral("Ctrl+C")));
    connect(copy, &QAction::triggered, reInfo, &QTextEdit::copy);
    auto* all = new QAction(QStringLiteral("Выделить все"), reInfo);
    all->setShortcut(QKeySequence(QStringLiteral("Ctrl+A")));
    connect(all, &QAction::triggered, reInfo, &QTextEdit::selectAll);
    reInfo->addActions({copy, all});
    auto* printButton = new QPushButton(QStringLiteral("Распечатать"));
    printButton->setObjectName(QStringLiteral("btnPrint"));
    auto* closeButton = new QPushButton(QStringLiteral("Закрыть"));
    closeButton->setObjectName(QStringLiteral("btnClose"));
    auto* saveButton = new QPushButton(QStringLiteral("Сохранить"));
    saveButton->setObjectName(QStringLiteral("btnSave"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(printButton);
    buttons->addWidget(saveButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(reInfo);
    lay->addLayout(buttons);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(saveButton, &QPushButton::clicked, this, &TInfoRD::save);
    // The callback is tested on every click, so print may be assigned after construction; while it
    // is empty the button does nothing.
    connect(printButton, &QPushButton::clicked, this, [this] {
        if (print)
            print(plainText());
    });
}

void TInfoRD::showAnswer(const QString& answer)
{
    QString html;
    // Each line's colour, weight and size become inline CSS; white-space:pre keeps the answer's
    // own spacing, and margin:0 keeps the lines tight.
    for (const circulation::PermitLine& l : circulation::permitLines(answer)) {
        QString style;
        if (l.colour == circulation::PermitLine::Colour::Green)
            style += QStringLiteral("color:#008000;");
        else if (l.colour == circulation::PermitLine::Colour::Red)
            style += QStringLiteral("color:#FF0000;");
        if (l.bold)
            style += QStringLiteral("font-weight:bold;");
        if (l.pointSize > 0)
            style += QStringLiteral("font-size:%1pt;").arg(l.pointSize);
        // An empty line gets a non-breaking space so it still takes up a line; other text is
        // HTML-escaped so that characters such as < and & show literally.
        html += QStringLiteral("<p style=\"margin:0;white-space:pre;%1\"%2>%3</p>")
                    .arg(style, l.centred ? QStringLiteral(" align=\"center\"") : QString(),
                         l.text.isEmpty() ? QStringLiteral("&nbsp;") : l.text.toHtmlEscaped());
    }
    reInfo->setHtml(html);
    // The cursor is moved to the start so that the view opens at the top of the document rather
    // than at its end.
    reInfo->moveCursor(QTextCursor::Start);
    show();
    raise();
}

QString TInfoRD::plainText() const
{
    return reInfo->toPlainText();
}

void TInfoRD::save()
{
    FileDialogSpec fileDialog;
    fileDialog.filter = QStringLiteral("Текстовые файлы (*.txt)|*.txt");
    fileDialog.defaultExt = QStringLiteral("txt");
    QString path = m_dialogs.saveFile(fileDialog);
    if (path.isEmpty())
        return;
    // The suffix test ignores case, so "permit.TXT" is kept as it is and "permit" becomes
    // "permit.txt".
    if (!path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        path += QStringLiteral(".txt");
    // A failed write only reports an error; no partial file is left behind in place of the chosen
    // one.
    if (!writeFileAtomically(path, plainText().toUtf8()).ok)
        m_dialogs.error(QStringLiteral("Ошибка создания файла"));
}
