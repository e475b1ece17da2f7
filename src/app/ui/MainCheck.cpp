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
    connect(findChild<QAction*>(QStringLiteral("btnCheck")), &QAction::triggered, this,
            &TMarkirovka::btnCheckClick);
    connect(findChild<QAction*>(QStringLiteral("nCheckGis")), &QAction::triggered, this,
            &TMarkirovka::btnInfoOneKMClick);
    connect(findChild<QAction*>(QStringLiteral("nCheckGs1")), &QAction::triggered, this,
            &TMarkirovka::nCheckGs1Click);

    // "Распечатать" of the code information: the information sheet through the label engine.
    m_infoKM->print = [this](TInfoKM& info) {
        auto* printing = findChild<LabelPrintController*>();
        if (!printing)
            return;
        labels::LabelOptions o;
        o.numbering = false;
        o.logo = false;
        o.userLayout = true;
        const QString ean = info.ean();
        o.printEan = ean.size() == 13 && codes::ean13CheckDigit(ean.left(12)) == ean.at(12).digitValue();
        o.eanMode = labels::EanMode::Fixed;
        o.eanField = info.ean();
        o.extra.insert(QStringLiteral("TextRE"), info.text());
        o.fixedDataMatrix = info.dataMatrix(); // the symbol of the main window's preview
        printing->preview(labels::infoSheetLayout(),
                          labels::LabelSource({{QStringLiteral("1"), info.dataMatrix(), QString()}}, o));
    };

    // The aggregate list of the packing page: "Запросить агрегаты" fills it; choosing a pack
    // of 18 characters loads its contents into the table.
    auto* list = findChild<QComboBox*>(QStringLiteral("cbATK"));
    auto* ask = findChild<QPushButton*>(QStringLiteral("btnGetAgregatDok"));
    connect(list, &QComboBox::activated, this, [this, list](int index) {
        const QString code = list->itemText(index).trimmed();
        if (!m_gis || code.size() != 18)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const QString message = gismt::LoadPackageChildren(gismt::GisLink::of(*m_gis), m_table, code);
        QApplication::restoreOverrideCursor();
        if (!message.isEmpty())
            m_dialogs.error(message);
        fitColumns();
        setPrintRangeEnd(m_table.rowCount());
        EnableButton();
    });
    connect(ask, &QPushButton::clicked, this, &TMarkirovka::btnGetAgregatDokClick);
}

int TMarkirovka::currentCodeRow() const
{
    // The code grid, not the header grid above it (which is a table view too).
    const int row = m_view ? m_view->currentRow() : 0;
    return std::clamp(row, 0, std::max(0, m_table.rowCount() - 1));
}

void TMarkirovka::btnCheckClick()
{
    if (!m_gis || !m_table.isFilled())
        return;
    const gismt::GisLink link = gismt::GisLink::of(*m_gis);
    auto* bar = findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    if (bar)
        bar->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QTableView* view = m_view ? m_view->grid() : nullptr;
    gismt::CheckHooks hooks;
    hooks.progress = [this](int v, int max) { setProgress(v, max); };
    hooks.selectRow = [view](int row) {
        if (view && view->model() && row < view->model()->rowCount())
            view->setCurrentIndex(view->model()->index(row, 1));
    };
    hooks.between = letWindowBreathe;
    hooks.pause = waitMs;
    // Message boxes go up with the normal cursor.
    struct CursorFree final : Dialogs
    {
        Dialogs& inner;
        explicit CursorFree(Dialogs& d) : inner(d) {}
        Answer message(MessageKind k, const QString& t, const QString& x, Buttons b) override
        {
            QApplication::restoreOverrideCursor();
            const Answer a = inner.message(k, t, x, b);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            return a;
        }
        OpenResult openFiles(const FileDialogSpec& s) override { return inner.openFiles(s); }
        QString saveFile(const FileDialogSpec& s) override { return inner.saveFile(s); }
        void trayBalloon(MessageKind k, const QString& t, const QString& x) override
        {
            inner.trayBalloon(k, t, x);
        }
        void errorSound() override { inner.errorSound(); }
    } dialogs(m_dialogs);
    gismt::checkWholeTable(link, m_table, dialogs, hooks);
    QApplication::restoreOverrideCursor();
    if (bar)
        bar->setEnabled(true);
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
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const gismt::SingleInfo info = gismt::InfoOneKM(link, code, m_dialogs, gismt::TypeDocument);
    QApplication::restoreOverrideCursor();
    if (!info.shown)
        return;
    m_infoKM->setWindowTitle(QStringLiteral("Информация о коде маркировки"));
    m_infoKM->clearText();
    m_infoKM->addLines(info.lines);
    m_infoKM->setEan(info.ean);
    if (auto* img = findChild<QLabel*>(QStringLiteral("imgBarcode")))
        m_infoKM->setDataMatrix(img->property("data").toString());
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
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const gismt::ProductInfo p = gismt::InfoOneTovarGS1(gismt::GisLink::of(*m_gis), gtin, row, m_dialogs);
    QApplication::restoreOverrideCursor();
    if (p.lines.isEmpty())
        return;
    if (p.clearFirst)
        m_infoKM->clearText();
    m_infoKM->addLines(p.lines);
    if (!p.ean.isEmpty())
        m_infoKM->setEan(p.ean);
    m_infoKM->showInfo();
}

void TMarkirovka::btnGetAgregatDokClick()
{
    if (!m_gis)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const QStringList packs = gismt::aggregateList(gismt::GisLink::of(*m_gis), &error);
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        m_dialogs.error(error);
        return;
    }
    auto* list = findChild<QComboBox*>(QStringLiteral("cbATK"));
    list->addItems(packs);
    if (list->count() > 0)
        list->setCurrentIndex(0);
}
