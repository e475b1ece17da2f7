/*
 * Builds the print tab: the label layout choice, the printer, the range of rows, label numbering,
 * the preview and extra-line options, an EAN-13 panel and the print and edit buttons. The host
 * feeds it through `startUp`, `fillPrinters`, `followTable`, `setRangeEnd` and
 * `setFirstLabelNumber`. The print run itself is handed to a `LabelPrintController` that is given
 * this tab and is created last, once every widget exists. Some widgets change visibility from
 * check boxes: numbering, preview and the extra lines. The EAN-13 panel, the remains line and
 * `cbKTN` start hidden, and nothing in this file shows them.
 */
#include "labels/ui/TPrintTab.h"

#include "core/IniFile.h"
#include "labels/PrintSettings.h"
#include "labels/Printers.h"
#include "labels/ui/LabelPrintController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {
// Makes a field accept only the digits 0-9. An empty text also passes, so readers of these fields
// must allow for it. The validator is parented to the field and goes with it.
QLineEdit* digits(QLineEdit* e)
{
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    e->setMaximumWidth(80);
    return e;
}
} // namespace

TPrintTab::TPrintTab(TabHost& host, labels::Printers& printers, QWidget* parent)
    : TabPage(host, QStringLiteral("tsPrint"), parent), m_printers(printers)
{
    auto* outer = new QVBoxLayout(this);
    // The layout list has a panel of its own and follows its width.
    pRazm = named(new QWidget, QStringLiteral("pRazm"));
    auto* razmLay = new QHBoxLayout(pRazm);
    razmLay->setContentsMargins(0, 0, 0, 0);
    razmLay->addWidget(new QLabel(QStringLiteral("Макет этикетки:")));
    cbRazm = named(new QComboBox, QStringLiteral("cbRazm"));
    razmLay->addWidget(cbRazm);
    razmLay->addStretch();
    // The filter lets `eventFilter` resize the layout combo box whenever this panel changes size.
    pRazm->installEventFilter(this);
    outer->addWidget(pRazm);
    auto* lay = new QHBoxLayout;
    outer->addLayout(lay);

    auto* form = new QFormLayout;
    cbPrint = named(new QComboBox, QStringLiteral("cbPrint"));
    auto* printerCaption = new QLabel(QStringLiteral("Принтер: "));
    form->addRow(printerCaption, cbPrint);
    auto* range = new QHBoxLayout;
    edN = digits(named(new QLineEdit(QStringLiteral("1")), QStringLiteral("edN")));
    edK = digits(named(new QLineEdit(QStringLiteral("1")), QStringLiteral("edK")));
    auto* to = new QLabel(QStringLiteral("по:"));
    range->addWidget(edN);
    range->addWidget(to);
    range->addWidget(edK);
    range->addStretch();
    auto* rangeCaption = new QLabel(QStringLiteral("Диапазон печати  с:"));
    form->addRow(rangeCaption, range);
    // These six widgets are shown or hidden together by `previewShown`.
    m_printerAndRange = {printerCaption, cbPrint, rangeCaption, edN, to, edK};
    auto* numbering = new QHBoxLayout;
    cbNom = named(new QCheckBox(QStringLiteral("Нумеровать этикетки начиная с №")), QStringLiteral("cbNom"));
    numbering->addWidget(cbNom);
    edFirstNMB = digits(named(new QLineEdit(QStringLiteral("1")), QStringLiteral("edFirstNMB")));
    numbering->addWidget(edFirstNMB);
    numbering->addStretch();
    form->addRow(numbering);
    lay->addLayout(form);

    auto* right = new QVBoxLayout;
    cbView = named(new QCheckBox(QStringLiteral("Просмотр")), QStringLiteral("cbView"));
    cbView->setToolTip(QStringLiteral("Предварительный просмотр перед печатью"));
    right->addWidget(cbView);
    cbOstatki =
        named(new QCheckBox(QStringLiteral("Дополнительные поля на этикетках")), QStringLiteral("cbOstatki"));
    right->addWidget(cbOstatki);
    cbCZ = named(new QCheckBox(QStringLiteral("Печатать логотип \"ЧЕСТНЫЙ ЗНАК\"")), QStringLiteral("cbCZ"));
    right->addWidget(cbCZ);
    pEAN13 = named(new QWidget, QStringLiteral("pEAN13"));
    auto* eanLay = new QHBoxLayout(pEAN13);
    eanLay->setContentsMargins(0, 0, 0, 0);
    cbEAN13 = named(new QCheckBox(QStringLiteral("Печатать EAN13:")), QStringLiteral("cbEAN13"));
    edEan13 = named(new QLineEdit, QStringLiteral("edEan13"));
    sbEANParam = named(new QPushButton(QStringLiteral("Параметры")), QStringLiteral("sbEANParam"));
    eanLay->addWidget(cbEAN13);
    eanLay->addWidget(edEan13);
    eanLay->addWidget(sbEANParam);
    pEAN13->hide();
    right->addWidget(pEAN13);

    // The extra lines printed on every label, with the remains mark and the TN VED choice.
    pOstatki = named(new QWidget, QStringLiteral("pOstatki"));
    auto* extra = new QFormLayout(pOstatki);
    extra->setContentsMargins(0, 0, 0, 0);
    auto line = [](const QString& name) {
        auto* box = named(new QComboBox, name);
        box->setEditable(true);
        box->setToolTip(
            QStringLiteral("Сюда можно ввести любую строку и она будет распечатана на этикетках"));
        return box;
    };
    cbGender = line(QStringLiteral("cbGender"));
    cbProduction = line(QStringLiteral("cbProduction"));
    extra->addRow(QStringLiteral("Доп.строка 1:"), cbGender);
    extra->addRow(QStringLiteral("Доп.строка 2:"), cbProduction);
    right->addWidget(pOstatki);
    cbOstat1 = named(new QCheckBox(QStringLiteral("Печатать строку \"МАРКИРОВКА ОСТАТКОВ\"")),
                     QStringLiteral("cbOstat1"));
    cbOstat1->hide();
    right->addWidget(cbOstat1);
    cbKTN = named(new QComboBox, QStringLiteral("cbKTN"));
    // The choices are fixed at 0 to 3 and cannot be typed, since the box is not editable.
    cbKTN->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    cbKTN->hide();
    right->addWidget(cbKTN);
    btnPrint = named(new QPushButton(QStringLiteral("Распечатать этикетки")), QStringLiteral("btnPrint"));
    right->addWidget(btnPrint);
    sbEditLayout =
        named(new QPushButton(QStringLiteral("  Редактировать этикетку")), QStringLiteral("sbEditLayout"));
    right->addWidget(sbEditLayout);
    lay->addLayout(right);
    lay->addStretch();

    // When numbering is off, the start number field is hidden and the check box only offers to
    // print each label's number.
    auto numberingCaption = [this](bool on) {
        edFirstNMB->setVisible(on);
        cbNom->setText(on ? QStringLiteral("Нумеровать этикетки начиная с №")
                          : QStringLiteral("Печатать номер этикетки"));
    };
    connect(cbNom, &QCheckBox::toggled, this, numberingCaption);
    // `toggled` is not sent for the starting state, so the caption and field are set up once by
    // hand; the same holds for `pOstatki` below.
    numberingCaption(cbNom->isChecked());
    connect(cbView, &QCheckBox::toggled, this, &TPrintTab::previewShown);
    connect(cbOstatki, &QCheckBox::toggled, pOstatki, &QWidget::setVisible);
    pOstatki->setVisible(cbOstatki->isChecked());

    // Created after all widgets, since the controller is given the finished tab.
    m_printing = new LabelPrintController(host, *this, printers, this);
}

void TPrintTab::previewShown(bool on)
{
    // Preview hides the printer and range with their captions.
    for (QWidget* w : m_printerAndRange)
        w->setVisible(!on);
}

bool TPrintTab::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == pRazm && e->type() == QEvent::Resize)
        cbRazm->setFixedWidth(std::max(60, pRazm->width() - 125));
    // The base filter still sees every event, including this resize.
    return TabPage::eventFilter(watched, e);
}

void TPrintTab::startUp(const IniFile& ini)
{
    // EAN-13 settings of the participant, or of the program when no INN is known.
    edEan13->setText(labels::EanSettings::storedEan(ini, m_host.participantInn()));
    // PriznakEAN is the EAN mode, which the print run reads for itself.
    m_printing->readSettings();
}

void TPrintTab::followTable(bool filled)
{
    // Printing and preview are possible only when the table has rows. Disabling `cbView` keeps its
    // check state, so the printer and range stay hidden while it is checked.
    btnPrint->setEnabled(filled);
    cbView->setEnabled(filled);
}

void TPrintTab::fillPrinters(const IniFile& ini)
{
    const QString wanted = labels::PrintSettings::read(ini).printer;
    cbPrint->clear();
    cbPrint->addItems(m_printers.names());
    // The saved printer is used if it is installed, otherwise the system default. If neither is in
    // the list, the index stays -1 and no printer is selected.
    int idx = wanted.isEmpty() ? -1 : cbPrint->findText(wanted);
    if (idx < 0)
        idx = cbPrint->findText(m_printers.defaultName());
    cbPrint->setCurrentIndex(idx);
}

void TPrintTab::setRangeEnd(int rows)
{
    // Only the end of the range follows the row count; the start in `edN` keeps its text.
    edK->setText(QString::number(rows));
}

void TPrintTab::setFirstLabelNumber(const QString& number)
{
    edFirstNMB->setText(number);
}
