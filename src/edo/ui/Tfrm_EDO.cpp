#include "edo/ui/Tfrm_EDO.h"

#include "core/ShellSettings.h"
#include "edo/ui/EdoSigner.h"
#include "gismt/GisSession.h"
#include "platform/Dialogs.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace edo;

namespace {

template <class W> W* named(W* w, const char* name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

const QStringList kColumns = {QStringLiteral("№"),
                              QStringLiteral("Наименование"),
                              QStringLiteral("ОКЕИ"),
                              QStringLiteral("ЕИ"),
                              QStringLiteral("Кол-во"),
                              QStringLiteral("Цена"),
                              QStringLiteral("Сумма без НДС"),
                              QStringLiteral("Ставка НДС"),
                              QStringLiteral("НДС"),
                              QStringLiteral("Сумма с НДС"),
                              QStringLiteral("КИ")};

QGroupBox* partyBox(const QString& title, QWidget* parent, QLabel** name, QLabel** inn, QLabel** address,
                    const char* prefix)
{
    auto* box = new QGroupBox(title, parent);
    auto* l = new QVBoxLayout(box);
    for (auto [label, suffix] : {std::pair{name, "Name"}, {inn, "Inn"}, {address, "Address"}}) {
        *label = new QLabel(box);
        (*label)->setObjectName(QLatin1String(prefix) + QLatin1String(suffix));
        (*label)->setWordWrap(true);
        (*label)->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->addWidget(*label);
    }
    return box;
}

} // namespace

Tfrm_EDO::Tfrm_EDO(gismt::GisSession& session, CodeTable& table, QWidget* parent)
    : QDialog(parent), m_session(session), m_table(table)
{
    setObjectName(QStringLiteral("Tfrm_EDO"));
    setWindowTitle(QStringLiteral("Просмотр документа"));
    build();
}

void Tfrm_EDO::build()
{
    auto* root = new QVBoxLayout(this);
    lbCaption = named(new QLabel(this), "lbCaption");
    QFont bold = lbCaption->font();
    bold.setBold(true);
    lbCaption->setFont(bold);
    lbCurrency = named(new QLabel(this), "lbCurrency");
    root->addWidget(lbCaption);
    root->addWidget(lbCurrency);
    auto* parties = new QHBoxLayout;
    parties->addWidget(
        partyBox(QStringLiteral("Продавец"), this, &lbSeller, &lbSellerInn, &lbSellerAddress, "lbSeller"));
    parties->addWidget(
        partyBox(QStringLiteral("Покупатель"), this, &lbBuyer, &lbBuyerInn, &lbBuyerAddress, "lbBuyer"));
    root->addLayout(parties);

    sgEDO = named(new QTableWidget(0, int(kColumns.size()), this), "sgEDO");
    sgEDO->setHorizontalHeaderLabels(kColumns);
    sgEDO->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgEDO->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgEDO->setSelectionMode(QAbstractItemView::SingleSelection);
    sgEDO->verticalHeader()->hide();
    root->addWidget(sgEDO, 1);
    lbTotal = named(new QLabel(this), "lbTotal");
    root->addWidget(lbTotal);

    auto* commands = new QHBoxLayout;
    pSign = named(new QGroupBox(QStringLiteral("Подписание"), this), "pSign");
    auto* signRow = new QHBoxLayout(pSign);
    auto* sign = named(new QPushButton(QStringLiteral("Подписать"), pSign), "btnSign");
    auto* reject = named(new QPushButton(QStringLiteral("Отклонить"), pSign), "btnReject");
    reject->setEnabled(false);
    signRow->addWidget(sign);
    signRow->addWidget(reject);
    connect(sign, &QPushButton::clicked, this, &Tfrm_EDO::signDocument);
    commands->addWidget(pSign);

    pSave = named(new QGroupBox(QStringLiteral("Документ"), this), "pSave");
    auto* saveRow = new QHBoxLayout(pSave);
    auto* view = named(new QPushButton(QStringLiteral("Просмотреть"), pSave), "btnViewPdf");
    cbSaveType = named(new QComboBox(pSave), "cbSaveType");
    cbSaveType->addItems({QStringLiteral("xml"), QStringLiteral("pdf"), QStringLiteral("zip")});
    auto* save = named(new QPushButton(QStringLiteral("Сохранить"), pSave), "btnSave");
    saveRow->addWidget(view);
    saveRow->addWidget(cbSaveType);
    saveRow->addWidget(save);
    connect(view, &QPushButton::clicked, this, &Tfrm_EDO::viewPrintable);
    connect(save, &QPushButton::clicked, this, &Tfrm_EDO::saveDocument);
    commands->addWidget(pSave);

    pCodes = named(new QGroupBox(QStringLiteral("Сверка кодов"), this), "pCodes");
    auto* codesRow = new QHBoxLayout(pCodes);
    rbDocument = named(new QRadioButton(QStringLiteral("Документ"), pCodes), "rbDocument");
    rbLine = named(new QRadioButton(QStringLiteral("Позиция"), pCodes), "rbLine");
    rbDocument->setChecked(true);
    auto* check = named(new QPushButton(QStringLiteral("Сверка кодов"), pCodes), "btnCheckCodes");
    codesRow->addWidget(rbDocument);
    codesRow->addWidget(rbLine);
    codesRow->addWidget(check);
    connect(check, &QPushButton::clicked, this, &Tfrm_EDO::checkCodes);
    commands->addWidget(pCodes);
    root->addLayout(commands);
    resize(1100, 650);
}

void Tfrm_EDO::clearView()
{
    m_doc = {};
    for (QLabel* l : {lbCaption, lbCurrency, lbSeller, lbSellerInn, lbSellerAddress, lbBuyer, lbBuyerInn,
                      lbBuyerAddress, lbTotal})
        l->clear();
    sgEDO->setRowCount(0);
}

void Tfrm_EDO::showIncoming(const IncomingDocument& document)
{
    clearView();
    m_incoming = document;
    pSign->setVisible(!document.status.contains(QStringLiteral("Подписан")));
    pSave->show();
    net::ApiResult r;
    {
        const Dialogs::Busy busy(m_session.dialogs());
        r = download(EdoLink::of(m_session), Direction::Incoming, document.id, Format::Xml);
    }
    if (r.status != 200 || r.bytes().isEmpty()) {
        m_session.dialogs().error(QStringLiteral("Не удалось скачать xml-документ. Попробуйте позже"));
        return;
    }
    fill(parseDocument(r.bytes()));
    show();
    raise();
}

void Tfrm_EDO::showText(const QByteArray& bytes)
{
    showWithoutId(parseDocument(bytes));
}

void Tfrm_EDO::showText(const QString& text)
{
    showWithoutId(parseDocumentText(text));
}

void Tfrm_EDO::showWithoutId(const ViewDocument& doc)
{
    clearView();
    m_incoming = {};
    pSign->hide();
    pSave->hide();
    fill(doc);
    show();
    raise();
}

void Tfrm_EDO::fill(const ViewDocument& doc)
{
    m_doc = doc;
    lbCaption->setText(m_doc.caption(m_incoming.typeText.contains(QStringLiteral("Счёт-фактура"))));
    lbCurrency->setText(m_doc.currency);
    lbSeller->setText(m_doc.seller.name);
    lbSellerInn->setText(m_doc.seller.innKpp);
    lbSellerAddress->setText(m_doc.seller.address);
    lbBuyer->setText(m_doc.buyer.name);
    lbBuyerInn->setText(m_doc.buyer.innKpp);
    lbBuyerAddress->setText(m_doc.buyer.address);
    sgEDO->setRowCount(int(m_doc.lines.size()));
    for (int r = 0; r < m_doc.lines.size(); ++r) {
        const QStringList cells = lineCells(m_doc.lines[r]);
        for (int c = 0; c < cells.size(); ++c)
            sgEDO->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    sgEDO->resizeColumnsToContents();
    if (!m_doc.lines.isEmpty())
        sgEDO->selectRow(0);
    lbTotal->setText(footerText(m_doc.lines));
    pCodes->setVisible(m_doc.codeCount() > 0);
}

void Tfrm_EDO::signDocument()
{
    if (m_incoming.id.isEmpty())
        return;
    Signatory signer;
    if (!askSignatory(m_session, this, askSigner, &signer))
        return;
    Acceptance a = defaultAcceptance(m_session, m_incoming.type, organisation ? organisation() : QString());
    a.signer = signer;
    bool ok = false;
    {
        const Dialogs::Busy busy(m_session.dialogs());
        ok = signIncoming(m_session, m_incoming.id, a, m_session.dialogs());
    }
    if (ok)
        pSign->hide();
}

void Tfrm_EDO::viewPrintable()
{
    if (m_incoming.id.isEmpty())
        return;
    QString written;
    {
        const Dialogs::Busy busy(m_session.dialogs());
        written = edo::viewPrintable(
            m_session, Direction::Incoming, m_incoming.id,
            defaultAcceptance(m_session, m_incoming.type, organisation ? organisation() : QString()));
    }
    if (!written.isEmpty())
        openPdfFile(written, openPdf);
}

void Tfrm_EDO::saveDocument()
{
    if (m_incoming.id.isEmpty())
        return;
    const Format format = cbSaveType->currentIndex() == 0   ? Format::Xml
                          : cbSaveType->currentIndex() == 1 ? Format::Pdf
                                                            : Format::Zip;
    Dialogs& dialogs = m_session.dialogs();
    FileDialogSpec fileDialog;
    fileDialog.title = saveTitle(format);
    fileDialog.filter = saveFilter(format);
    fileDialog.defaultExt = extension(format).mid(1);
    fileDialog.proposedName = proposedName(format, m_doc.fileId, m_incoming.id);
    const QString chosen = dialogs.saveFile(fileDialog);
    if (chosen.isEmpty())
        return;
    const Dialogs::Busy busy(dialogs);
    saveDownload(EdoLink::of(m_session), Direction::Incoming, m_incoming.id, format,
                 targetPath(chosen, fileDialog.proposedName, format), dialogs);
}

void Tfrm_EDO::checkCodes()
{
    int line = 0;
    if (rbLine->isChecked()) {
        const int row = sgEDO->currentRow();
        line = row >= 0 && row < m_doc.lines.size() ? m_doc.lines[row].number.toInt() : -1;
    }
    // A line without a number keeps nothing.
    const QList<CodeEntry> entries = line < 0 ? QList<CodeEntry>() : entriesOfLine(m_doc.codes(), line);
    if (entries.isEmpty()) {
        m_session.dialogs().info(kNoCodesInDocument);
        return;
    }
    loadCodes(m_table, entries, CodeSplit::Viewer);
    if (codesTransferred)
        codesTransferred();
    close();
}
