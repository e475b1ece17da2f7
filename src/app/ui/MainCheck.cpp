// Status checks and code information of the main window.
#include "app/ui/TMarkirovka.h"

#include "codes/CodeRules.h"
#include "codes/ui/CodeTableView.h"
#include "labels/LabelLayout.h"
#include "labels/LabelSource.h"
#include "labels/ui/LabelPrintController.h"
#include "labels/ui/TLabelPreview.h"

#include "gismt/CodeInfo.h"
#include "gismt/DocumentApi.h"
#include "gismt/GisSession.h"
#include "gismt/ui/TInfoKM.h"
#include "platform/Dialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <algorithm>

namespace {

// Runs pending window messages so the window repaints between requests.
void letWindowBreathe()
{
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

void TMarkirovka::setUpChecks()
{
    m_infoKM = new TInfoKM(m_dialogs, this);
    connect(act("btnCheck"), &QAction::triggered, this, &TMarkirovka::btnCheckClick);
    connect(act("nCheckGis"), &QAction::triggered, this, &TMarkirovka::btnInfoOneKMClick);
    connect(act("nCheckGs1"), &QAction::triggered, this, &TMarkirovka::nCheckGs1Click);

    // "Распечатать" of the code information: the information sheet through the label engine.
    m_infoKM->print = [this](TInfoKM& info) {
        labels::LabelOptions o = labels::textSheetOptions(info.text());
        const QString ean = info.ean();
        o.printEan = ean.size() == 13 && codes::ean13CheckDigit(ean.left(12)) == ean.at(12).digitValue();
        o.eanMode = labels::EanMode::Fixed;
        o.eanField = info.ean();
        o.fixedDataMatrix = info.dataMatrix(); // the symbol of the main window's preview
        printing().preview(labels::infoSheetLayout(),
                           labels::LabelSource({{QStringLiteral("1"), info.dataMatrix(), QString()}}, o));
    };
}

void TMarkirovka::btnCheckClick()
{
    if (!m_gis || !m_table.isFilled())
        return;
    const gismt::GisLink link = gismt::GisLink::of(*m_gis);
    ToolBar1->setEnabled(false);
    CodeTableView* view = m_view;
    gismt::CheckHooks hooks;
    hooks.progress = [this](int v, int max) { setProgress(v, max); };
    hooks.selectRow = [view](int row) { view->selectRow(row); };
    hooks.between = letWindowBreathe;
    hooks.pause = waitMs;
    {
        // Message boxes of the run go up with the normal cursor.
        const Dialogs::Busy busy(m_dialogs);
        gismt::checkWholeTable(link, m_table, m_dialogs, hooks);
    }
    // The status column is made wide while the rows fill; afterwards every column fits its
    // caption and cells, and the key column stays hidden.
    m_view->fitColumns(CodeTableView::Fit::KeepHidden);
    ToolBar1->setEnabled(true);
    setProgress(0, 0);
    EnableButton();
}

void TMarkirovka::btnInfoOneKMClick()
{
    if (!m_gis || !m_table.isFilled())
        return;
    const QString code = m_table.cell(currentCodeRow(), 1);
    if (code.isEmpty())
        return;
    const gismt::GisLink link = gismt::GisLink::of(*m_gis);
    const gismt::SingleInfo info = [&] {
        const Dialogs::Busy busy(m_dialogs);
        return gismt::InfoOneKM(link, code, m_dialogs, gismt::TypeDocument);
    }();
    if (!info.shown)
        return;
    m_infoKM->setWindowTitle(QStringLiteral("Информация о коде маркировки"));
    m_infoKM->clearText();
    m_infoKM->addLines(info.lines);
    m_infoKM->setEan(info.ean);
    m_infoKM->setDataMatrix(previewData());
    m_infoKM->showInfo();
}

void TMarkirovka::nCheckGs1Click()
{
    if (!m_gis || !m_table.isFilled())
        return;
    const int row = currentCodeRow();
    QString refusal;
    const QString gtin = gismt::gtinForGs1Check(m_table.cell(row, 1), &refusal);
    if (!refusal.isEmpty()) {
        m_dialogs.info(refusal);
        return;
    }
    m_infoKM->setWindowTitle(QStringLiteral("Полная информация о товаре в ГС1 rus"));
    const gismt::ProductInfo p = [&] {
        const Dialogs::Busy busy(m_dialogs);
        return gismt::InfoOneTovarGS1(gismt::GisLink::of(*m_gis), gtin, row, m_dialogs);
    }();
    if (p.lines.isEmpty())
        return;
    if (p.clearFirst)
        m_infoKM->clearText();
    m_infoKM->addLines(p.lines);
    if (!p.ean.isEmpty())
        m_infoKM->setEan(p.ean);
    m_infoKM->showInfo();
}
