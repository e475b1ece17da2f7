#include "edo/ui/TditTableEDOfrm.h"

#include "edo/Money.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

TditTableEDOfrm::TditTableEDOfrm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TditTableEDOfrm"));
    setWindowTitle(QStringLiteral("Редактирование данных табличной части УПД"));
    auto* grid = new QGridLayout(this);
    auto* banner =
        new QLabel(QStringLiteral("ВНИМАНИЕ! ИЗМЕНЕНИЯ БУДУТ ПРИМЕНЕНЫ ДЛЯ КАЖДОЙ СТРОКИ В ДОКУМЕНТЕ"));
    banner->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    grid->addWidget(banner, 0, 0, 1, 3);
    cbPrice = new QCheckBox(QStringLiteral("Установить единую цену: "));
    cbPrice->setObjectName(QStringLiteral("cbPrice"));
    edPrice = new QLineEdit(QStringLiteral("0,00"));
    edPrice->setObjectName(QStringLiteral("edPrice"));
    edPrice->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.,]?[0-9]*")), edPrice));
    connect(edPrice, &QLineEdit::editingFinished, this,
            [this] { edPrice->setText(edo::kopecksText(edo::parseKopecks(edPrice->text()).value_or(0))); });
    cbZeroOnly = new QCheckBox(QStringLiteral("Только в строках с нулевой ценой "));
    cbZeroOnly->setObjectName(QStringLiteral("cbZeroOnly"));
    grid->addWidget(cbPrice, 1, 0);
    grid->addWidget(edPrice, 1, 1);
    grid->addWidget(cbZeroOnly, 1, 2);
    cbDiscount = new QCheckBox(QStringLiteral("Уменьшить цену на:"));
    cbDiscount->setObjectName(QStringLiteral("cbDiscount"));
    sePercent = new QSpinBox;
    sePercent->setObjectName(QStringLiteral("sePercent"));
    sePercent->setRange(0, 99);
    sePercent->setSuffix(QStringLiteral(" %"));
    grid->addWidget(cbDiscount, 2, 0);
    grid->addWidget(sePercent, 2, 1);
    cbRate = new QCheckBox(QStringLiteral("Установить ставку налога: "));
    cbRate->setObjectName(QStringLiteral("cbRate"));
    cbRateList = new QComboBox;
    cbRateList->setObjectName(QStringLiteral("cbRateList"));
    cbRateList->addItems(edo::kRates);
    grid->addWidget(cbRate, 3, 0);
    grid->addWidget(cbRateList, 3, 1);
    // The single price and the discount exclude each other.
    connect(cbPrice, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbDiscount->setChecked(false);
    });
    connect(cbDiscount, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            cbPrice->setChecked(false);
    });

    auto* open = new QPushButton(QStringLiteral("Загрузить цены"));
    open->setObjectName(QStringLiteral("btnOpenPrices"));
    open->setToolTip(QStringLiteral("Открыть Excel файл с данными для заказа кодов маркировки"));
    auto* save = new QPushButton(QStringLiteral("Сохранить шаблон"));
    save->setObjectName(QStringLiteral("btnSaveTemplate"));
    save->setToolTip(QStringLiteral("Сохранить шаблон для загрузки цен"));
    auto* apply = new QPushButton(QStringLiteral("Применить"));
    apply->setObjectName(QStringLiteral("btnApply"));
    auto* cancel = new QPushButton(QStringLiteral("Отмена"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    grid->addWidget(open, 4, 0);
    grid->addWidget(save, 4, 1);
    grid->addWidget(apply, 5, 1);
    grid->addWidget(cancel, 5, 2);
    connect(open, &QPushButton::clicked, this, [this] {
        if (openPriceFile)
            openPriceFile();
    });
    connect(save, &QPushButton::clicked, this, [this] {
        if (saveTemplate)
            saveTemplate();
    });
    connect(apply, &QPushButton::clicked, this, &TditTableEDOfrm::btnApplyClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

edo::BulkEdit TditTableEDOfrm::choices() const
{
    edo::BulkEdit e;
    e.setPrice = cbPrice->isChecked();
    e.price = edo::parseKopecks(edPrice->text()).value_or(0);
    e.zeroOnly = cbZeroOnly->isChecked();
    e.discount = cbDiscount->isChecked() ? sePercent->value() : 0;
    e.rate = cbRate->isChecked() ? cbRateList->currentText() : QString();
    return e;
}

void TditTableEDOfrm::btnApplyClick()
{
    accept();
}
