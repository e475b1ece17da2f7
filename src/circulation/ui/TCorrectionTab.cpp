#include "circulation/ui/TCorrectionTab.h"

#include "circulation/OutOfCirculation.h"
#include "circulation/ui/TInfoRD.h"
#include "codes/CodeTable.h"
#include "core/Clock.h"
#include "gismt/DocumentApi.h"
#include "gismt/GisSession.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace circulation;

TCorrectionTab::TCorrectionTab(TabHost& host, QWidget* parent)
    : TabPage(host, QStringLiteral("tsKorrekt"), parent)
{
    cbDatePrKor = named(new QCheckBox(QStringLiteral("Дата производства")), QStringLiteral("cbDatePrKor"));
    dtpDatePrKor = dateEdit(QStringLiteral("dtpDatePrKor"));
    ckbTipEmicKor = named(new QCheckBox(QStringLiteral("Эмиссия:")), QStringLiteral("ckbTipEmicKor"));
    cbTipEmisKor = named(new QComboBox, QStringLiteral("cbTipEmisKor"));
    cbTipEmisKor->addItems(emissionCaptions());
    cbVidDocKorr = named(new QComboBox, QStringLiteral("cbVidDocKorr"));
    cbVidDocKorr->addItems(permitKinds());
    cbVidDocKorr->setCurrentIndex(kDefaultPermitKind);
    edNameDokKorr = named(new QLineEdit, QStringLiteral("edNameDokKorr"));
    dtpDateSertKorr = dateEdit(QStringLiteral("dtpDateSertKorr"));
    sbAddSert = named(new QPushButton(QStringLiteral("+")), QStringLiteral("sbAddSert"));
    sbAddSert->setToolTip(QStringLiteral("Добавить разрешительный документ к кодам"));
    sbSearchRD = named(new QPushButton(QStringLiteral("?")), QStringLiteral("sbSearchRD"));
    sbSearchRD->setToolTip(QStringLiteral("Проверить наличия в базе ЧЗ"));
    sgSert = named(new QTableWidget(0, 4), QStringLiteral("sgSert"));
    sgSert->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Вид документа"),
                                       QStringLiteral("№ документа"), QStringLiteral("Дата документа")});
    sgSert->verticalHeader()->hide();
    sgSert->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgSert->setSelectionBehavior(QAbstractItemView::SelectRows);
    sgSert->setMaximumHeight(110);
    cbClearSgr = named(new QPushButton(QStringLiteral("Очистить")), QStringLiteral("cbClearSgr"));
    cbClearSgr->setToolTip(QStringLiteral("Очистить таблицу"));
    sbDelSgr = named(new QPushButton(QStringLiteral("Удалить")), QStringLiteral("sbDelSgr"));
    sbDelSgr->setToolTip(QStringLiteral("Удалить строку из таблицы"));
    rgSert =
        named(new QGroupBox(QStringLiteral("Действия с документами в таблице")), QStringLiteral("rgSert"));
    rbAddSert =
        named(new QRadioButton(QStringLiteral("Добавить к существующим")), QStringLiteral("rbAddSert"));
    rbReplaceSert =
        named(new QRadioButton(QStringLiteral("Заменить на новые")), QStringLiteral("rbReplaceSert"));
    rbAddSert->setChecked(true);
    auto* rgLay = new QVBoxLayout(rgSert);
    rgLay->addWidget(rbAddSert);
    rgLay->addWidget(rbReplaceSert);
    cbCisChange = named(new QPushButton(QStringLiteral("Отправить в ГИС МТ")), QStringLiteral("cbCisChange"));

    auto* left = new QWidget;
    auto* leftLay = new QVBoxLayout(left);
    leftLay->setContentsMargins(0, 0, 0, 0);
    leftLay->addWidget(controlRow({cbDatePrKor, dtpDatePrKor, ckbTipEmicKor, cbTipEmisKor}));
    leftLay->addWidget(controlRow({new QLabel(QStringLiteral("Разрешительный док.:")), cbVidDocKorr,
                                   new QLabel(QStringLiteral("Номер документа (РД):")), edNameDokKorr}));
    leftLay->addWidget(controlRow(
        {new QLabel(QStringLiteral("Дата:")), dtpDateSertKorr, sbAddSert, sbSearchRD, cbCisChange}));
    leftLay->addStretch();
    auto* lay = new QHBoxLayout(this);
    lay->addWidget(left);
    auto* tableButtons = new QVBoxLayout;
    tableButtons->addWidget(cbClearSgr);
    tableButtons->addWidget(sbDelSgr);
    tableButtons->addStretch();
    lay->addWidget(sgSert, 1);
    lay->addLayout(tableButtons);
    lay->addWidget(rgSert);

    connect(cbDatePrKor, &QCheckBox::toggled, dtpDatePrKor, &QWidget::setVisible);
    connect(ckbTipEmicKor, &QCheckBox::toggled, cbTipEmisKor, &QWidget::setVisible);
    connect(edNameDokKorr, &QLineEdit::textChanged, this,
            [this](const QString& t) { paintRequired(edNameDokKorr, !t.trimmed().isEmpty()); });
    connect(sbAddSert, &QPushButton::clicked, this, &TCorrectionTab::sbAddSertClick);
    connect(sbSearchRD, &QPushButton::clicked, this, &TCorrectionTab::sbSearchRDClick);
    connect(cbClearSgr, &QPushButton::clicked, this, &TCorrectionTab::cbClearSgrClick);
    connect(sbDelSgr, &QPushButton::clicked, this, &TCorrectionTab::sbDelSgrClick);
    connect(cbCisChange, &QPushButton::clicked, this, &TCorrectionTab::cbCisChangeClick);
    dtpDatePrKor->setVisible(false);
    cbTipEmisKor->setVisible(false);
    showPermits();
}

void TCorrectionTab::startUp(const IniFile&)
{
    const QDate today = m_host.clock().now().date();
    dtpDatePrKor->setDate(today);
    dtpDateSertKorr->setDate(today);
    paintRequired(edNameDokKorr, !edNameDokKorr->text().trimmed().isEmpty());
}

Permit TCorrectionTab::typedPermit() const
{
    return {cbVidDocKorr->currentIndex(), edNameDokKorr->text().trimmed(),
            dtpDateSertKorr->date().toString(QStringLiteral("dd.MM.yyyy"))};
}

void TCorrectionTab::showPermits()
{
    sgSert->setRowCount(int(m_permits.size()));
    const QStringList kinds = permitKinds();
    for (int r = 0; r < m_permits.size(); ++r) {
        const Permit& p = m_permits[r];
        const QStringList cells = {QString::number(r + 1), kinds.value(p.kind), p.number, p.date};
        for (int c = 0; c < cells.size(); ++c)
            sgSert->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    sgSert->resizeColumnsToContents();
    sgSert->setVisible(!m_permits.isEmpty());
}

void TCorrectionTab::sbAddSertClick()
{
    const QString problem = addPermitProblem(m_permits, edNameDokKorr->text());
    if (!problem.isEmpty()) {
        m_host.dialogs().error(problem);
        edNameDokKorr->setFocus();
        return;
    }
    m_permits.append(typedPermit());
    showPermits();
    edNameDokKorr->clear();
}

void TCorrectionTab::cbClearSgrClick()
{
    m_permits.clear();
    showPermits();
}

void TCorrectionTab::sbDelSgrClick()
{
    const int r = sgSert->currentRow();
    if (r < 0 || r >= m_permits.size())
        return;
    m_permits.removeAt(r);
    showPermits();
}

void TCorrectionTab::cbCisChangeClick()
{
    if (!m_gis)
        return;
    CorrectionFields f;
    f.inn = m_host.participantInn();
    f.productionDateOn = cbDatePrKor->isChecked();
    f.productionDate = dtpDatePrKor->date().toString(QStringLiteral("dd.MM.yyyy"));
    f.emissionOn = ckbTipEmicKor->isChecked();
    f.emission = cbTipEmisKor->currentIndex() + 1;
    f.permits = m_permits;
    f.replace = rbReplaceSert->isChecked();
    sendCorrection(*m_gis, f, documentCodes(m_host.table()), typedPermit());
    m_permits = f.permits;
    showPermits();
}

void TCorrectionTab::sbSearchRDClick()
{
    Dialogs& dialogs = m_host.dialogs();
    const QString number = edNameDokKorr->text().trimmed();
    if (number.isEmpty()) {
        dialogs.error(QStringLiteral("Вы не указали номер разрешительного документа для проверки"));
        paintRequired(edNameDokKorr, false);
        edNameDokKorr->setFocus();
        return;
    }
    if (!m_gis)
        return;
    net::ApiResult answer;
    {
        Dialogs::Busy busy(dialogs);
        answer = requestPermit(*m_gis, cbVidDocKorr->currentIndex(), number,
                               dtpDateSertKorr->date().toString(QStringLiteral("dd.MM.yyyy")));
    }
    if (!answer.answered()) {
        dialogs.error(QStringLiteral("Сервер честного знака не отвечает или отсутствует интернет"));
        return;
    }
    if (answer.status != 200) {
        dialogs.error(QStringLiteral("Сервер честного знака вернул ошибку (") +
                      QString::number(answer.status) + QStringLiteral(") ") + answer.body +
                      QStringLiteral("\r\n") +
                      QStringLiteral("Возможно Вы ошиблись с видом документа или номером"));
        return;
    }
    auto* viewer = findChild<TInfoRD*>();
    if (!viewer) {
        viewer = new TInfoRD(dialogs, this);
        viewer->print = [this](const QString& text) {
            if (printPermit)
                printPermit(text);
        };
    }
    viewer->showAnswer(answer.body);
}

void TCorrectionTab::followToken(bool on, bool)
{
    cbCisChange->setEnabled(on);
}
