#include "circulation/ui/TfrmDoc_info.h"

#include "codes/CodeTable.h"
#include "core/AtomicFile.h"
#include "gismt/DocumentApi.h"
#include "gismt/GisSession.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace circulation;

namespace {

template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

TfrmDoc_info::TfrmDoc_info(gismt::GisSession& session, CodeTable& table, QWidget* parent)
    : QDialog(parent), m_session(session), m_table(table)
{
    setObjectName(QStringLiteral("TfrmDoc_info"));
    setWindowTitle(QStringLiteral("Информация о документе"));
    resize(900, 600);
    lbNumber = named(new QLabel, "lbNumber");
    lbType = named(new QLabel, "lbType");
    lbStatus = named(new QLabel, "lbStatus");
    edKitu = named(new QLineEdit, "edKitu");
    edKitu->setReadOnly(true);
    mmInfo = named(new QPlainTextEdit, "mmInfo");
    mmInfo->setReadOnly(true);
    mmInfo->setMaximumHeight(120);
    sgDoc = named(new QTableWidget, "sgDoc");
    sgDoc->verticalHeader()->hide();
    sgDoc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgDoc->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgDoc->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView::section { color: navy; }"));
    mmRaw = named(new QPlainTextEdit, "mmRaw");
    mmRaw->setReadOnly(true);
    mmRaw->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QStringLiteral("Копировать"), mmRaw);
    connect(copy, &QAction::triggered, mmRaw, &QPlainTextEdit::copy);
    auto* all = new QAction(QStringLiteral("Выделить все"), mmRaw);
    connect(all, &QAction::triggered, mmRaw, &QPlainTextEdit::selectAll);
    auto* save = named(new QAction(QStringLiteral("Сохранить"), mmRaw), "nSaveText");
    connect(save, &QAction::triggered, this, &TfrmDoc_info::saveText);
    mmRaw->addActions({copy, all, save});
    pView = named(new QStackedWidget, "pView");
    pView->addWidget(sgDoc);
    pView->addWidget(mmRaw);

    sbSave = named(new QPushButton(QStringLiteral("Перенести в главную таблицу")), "sbSave");
    SpeedButton3 = named(new QPushButton(QStringLiteral("Принять поставку")), "SpeedButton3");
    sbReturn = named(new QPushButton(QStringLiteral("Отменить вывод")), "sbReturn");
    cbKodi = named(new QComboBox, "cbKodi");
    cbKodi->addItems({QStringLiteral("Новые коды  "), QStringLiteral("Старые коды  ")});
    sbRaw = named(new QPushButton(QStringLiteral("Текст / таблица")), "sbRaw");
    sbClose = named(new QPushButton(QStringLiteral("Закрыть окно")), "sbClose");

    auto* buttons = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{sbSave, cbKodi, SpeedButton3, sbReturn, sbRaw})
        buttons->addWidget(w);
    buttons->addStretch();
    buttons->addWidget(sbClose);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(lbNumber);
    lay->addWidget(lbType);
    lay->addWidget(lbStatus);
    auto* kitu = new QHBoxLayout;
    kitu->addWidget(new QLabel(QStringLiteral("Серийный код транспортной упаковки (КИТУ):")));
    kitu->addWidget(edKitu, 1);
    pKitu = named(new QWidget, "pKitu");
    pKitu->setLayout(kitu);
    lay->addWidget(pKitu);
    lay->addWidget(mmInfo);
    lay->addWidget(pView, 1);
    lay->addLayout(buttons);

    connect(sbSave, &QPushButton::clicked, this, &TfrmDoc_info::sbSaveClick);
    connect(sbReturn, &QPushButton::clicked, this, &TfrmDoc_info::sbReturnClick);
    connect(SpeedButton3, &QPushButton::clicked, this, &TfrmDoc_info::SpeedButton3Click);
    connect(sbClose, &QPushButton::clicked, this, &QDialog::close);
    connect(sbRaw, &QPushButton::clicked, this,
            [this] { pView->setCurrentIndex(1 - pView->currentIndex()); });
}

void TfrmDoc_info::showDocument(const QString& answer, const QRect& over)
{
    if (over.isValid())
        setGeometry(over);
    m_view = readDocumentView(answer);
    const DocumentView& v = m_view;
    lbNumber->setText(v.head.value(0));
    lbType->setText(v.head.value(1));
    lbStatus->setText(v.head.value(2));
    lbStatus->setStyleSheet(v.statusGood ? QStringLiteral("color: green;") : QStringLiteral("color: red;"));
    mmInfo->setPlainText(v.memo.join(QLatin1Char('\n')));
    mmInfo->setVisible(!v.memo.isEmpty());
    pKitu->setVisible(!v.packCode.isEmpty());
    edKitu->setText(v.packCode);
    mmRaw->setPlainText(v.raw);
    sgDoc->clear();
    sgDoc->setColumnCount(int(v.headers.size()));
    sgDoc->setHorizontalHeaderLabels(v.headers);
    sgDoc->setRowCount(int(v.rows.size()));
    for (int r = 0; r < v.rows.size(); ++r)
        for (int c = 0; c < v.rows[r].size(); ++c)
            sgDoc->setItem(r, c, new QTableWidgetItem(v.rows[r][c]));
    sgDoc->resizeColumnsToContents();
    pView->setCurrentIndex(v.hasContent ? 0 : 1);
    sbSave->setText(v.transferCaption);
    sbSave->setEnabled(v.hasContent && v.transferEnabled);
    SpeedButton3->setVisible(v.acceptDelivery);
    sbReturn->setVisible(v.cancelWithdrawal);
    cbKodi->setVisible(v.remarkChoice);
    cbKodi->setCurrentIndex(0);
    show();
    raise();
}

void TfrmDoc_info::sbSaveClick()
{
    Dialogs& dialogs = m_session.dialogs();
    if (m_view.gtinReturn()) {
        if (!dialogs.confirm(QStringLiteral("Вернуть в оборот товары документа ") + m_view.id +
                             QStringLiteral("?")))
            return;
        Dialogs::Busy busy(dialogs);
        sendGtinReceiptCancel(m_session, m_view.id);
        close();
        return;
    }
    const bool old = m_view.remarkChoice && cbKodi->currentIndex() == 1;
    const int column = old ? 2 : 1;
    if (old) {
        bool any = false;
        for (const QStringList& r : m_view.rows)
            any = any || !r.value(2).trimmed().isEmpty();
        if (!any) {
            dialogs.error(QStringLiteral("В документе нет предыдущих кодов. Переносить не чего"));
            return;
        }
    }
    QVector<QStringList> rows;
    for (const QStringList& r : m_view.rows) {
        QStringList cells = {r.value(0), r.value(column), QString()};
        if (m_view.receipt())
            cells[2] = r.value(2);
        rows.append(cells);
    }
    m_table.clear();
    m_table.setKind(QStringLiteral("CZ"));
    m_table.setRows(rows);
    if (codesTransferred)
        codesTransferred();
    close();
}

void TfrmDoc_info::sbReturnClick()
{
    Dialogs& dialogs = m_session.dialogs();
    if (!dialogs.confirm(QStringLiteral("Отменить вывод из оборота по документу ") + m_view.id +
                         QStringLiteral("?")))
        return;
    Dialogs::Busy busy(dialogs);
    gismt::CreateDocTrueApi(m_session, receiptCancelBody(m_session.participantInn(), m_view.id),
                            QStringLiteral("LK_RECEIPT_CANCEL"));
}

void TfrmDoc_info::SpeedButton3Click()
{
    Dialogs::Busy busy(m_session.dialogs());
    const QString now = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
    gismt::CreateDocTrueApi(m_session, acceptanceBody(m_view, now), QStringLiteral("LP_ACCEPT_GOODS"));
}

void TfrmDoc_info::saveText()
{
    Dialogs& dialogs = m_session.dialogs();
    FileDialogSpec fileDialog;
    fileDialog.filter = QStringLiteral("Текстовые файлы (*.txt)|*.txt");
    fileDialog.defaultExt = QStringLiteral("txt");
    QString path = dialogs.saveFile(fileDialog);
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        path += QStringLiteral(".txt");
    if (!writeFileAtomically(path, mmRaw->toPlainText().toUtf8()).ok)
        dialogs.error(QStringLiteral("Ошибка создания файла"));
}
