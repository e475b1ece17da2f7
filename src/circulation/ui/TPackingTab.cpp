#include "circulation/ui/TPackingTab.h"

#include "circulation/DocumentFields.h"
#include "gismt/CodeInfo.h"
#include "gismt/GisSession.h"
#include "platform/Dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TPackingTab::TPackingTab(TabHost& host, QWidget* parent) : TabPage(host, QStringLiteral("tsUpakovka"), parent)
{
    auto button = [](const QString& text, const QString& name) { return named(new QPushButton(text), name); };
    cbtnAgregatXML = button(QStringLiteral("Создать файл для агрегации"), QStringLiteral("cbtnAgregatXML"));
    btnAgregat = button(QStringLiteral("Отправить в ГИС МТ"), QStringLiteral("btnAgregat"));
    edSSCC = named(new QLineEdit, QStringLiteral("edSSCC"));
    sbCheckSSCC = button(QStringLiteral("Проверить"), QStringLiteral("sbCheckSSCC"));
    auto* sbPrintAllSSCC = button(QStringLiteral("Распечатать все SSCC"), QStringLiteral("sbPrintAllSSCC"));
    auto* bDivSScc = button(QStringLiteral("Распределить по"), QStringLiteral("bDivSScc"));
    auto* bDivKitu = button(QStringLiteral("Распределить по"), QStringLiteral("bDivKitu"));
    auto* sbSaveSsccExcel =
        button(QStringLiteral("Сохранить таблицу в Excel"), QStringLiteral("sbSaveSsccExcel"));
    m_tableCommands = {cbtnAgregatXML, sbPrintAllSSCC, bDivSScc, bDivKitu, sbSaveSsccExcel};
    cbATK = named(new QComboBox, QStringLiteral("cbATK"));
    cbATK->setEditable(true);
    cbATK->lineEdit()->setPlaceholderText(QStringLiteral("Агрегированный таможенный код"));
    cbATK->setToolTip(QStringLiteral("Агрегированный таможенный код"));
    btnGetAgregatDok = button(QStringLiteral("Запросить агрегаты"), QStringLiteral("btnGetAgregatDok"));
    setRow({cbtnAgregatXML, btnAgregat, new QLabel(QStringLiteral("SSCC:")), edSSCC, sbCheckSSCC,
            sbPrintAllSSCC, bDivSScc, bDivKitu, sbSaveSsccExcel,
            new QLabel(QStringLiteral("Упаковка (КИТУ):")), cbATK, btnGetAgregatDok});
    // "Запросить агрегаты" fills the pack list; choosing a pack of 18 characters loads its
    // contents into the table.
    connect(btnGetAgregatDok, &QPushButton::clicked, this, &TPackingTab::btnGetAgregatDokClick);
    connect(cbATK, &QComboBox::activated, this, &TPackingTab::packChosen);
}

void TPackingTab::followTable(bool filled)
{
    for (QPushButton* b : m_tableCommands)
        b->setEnabled(filled);
}

void TPackingTab::followToken(bool on, bool haveToken)
{
    for (QPushButton* b : {btnAgregat, sbCheckSSCC}) {
        b->setVisible(on);
        b->setEnabled(on);
    }
    btnGetAgregatDok->setEnabled(haveToken);
    fileAndSend(cbtnAgregatXML, btnAgregat, on);
}

void TPackingTab::showRowCode(const QString& cell)
{
    edSSCC->setText(circulation::ssccFromCell(cell));
}

void TPackingTab::btnGetAgregatDokClick()
{
    if (!m_gis)
        return;
    QString error;
    QStringList packs;
    {
        const Dialogs::Busy busy(m_host.dialogs());
        packs = gismt::aggregateList(gismt::GisLink::of(*m_gis), &error);
    }
    if (!error.isEmpty()) {
        m_host.dialogs().error(error);
        return;
    }
    cbATK->addItems(packs);
    if (cbATK->count() > 0)
        cbATK->setCurrentIndex(0);
}

void TPackingTab::packChosen(int index)
{
    const QString code = cbATK->itemText(index).trimmed();
    if (!m_gis || code.size() != 18)
        return;
    QString message;
    {
        const Dialogs::Busy busy(m_host.dialogs());
        message = gismt::LoadPackageChildren(gismt::GisLink::of(*m_gis), m_host.table(), code);
    }
    if (!message.isEmpty())
        m_host.dialogs().error(message);
    m_host.tableFilled();
}
