#include "circulation/ui/TAgregatForm.h"

#include "circulation/PackTable.h"
#include "codes/CodeTable.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TAgregatForm::TAgregatForm(CodeTable& table, QWidget* parent) : QDialog(parent), m_table(table)
{
    setObjectName(QStringLiteral("TAgregatForm"));
    setWindowTitle(QStringLiteral("Задание для печати этикеток"));
    auto* group = new QGroupBox(QStringLiteral("Параметры печати"));
    m_packsFirst = new QRadioButton(QStringLiteral("Сначала упаковки потом вложения"));
    m_packsFirst->setObjectName(QStringLiteral("rbPacksFirst"));
    m_packsFirst->setChecked(true);
    auto* itemsFirst = new QRadioButton(QStringLiteral("Сначала вложения потом упаковки"));
    itemsFirst->setObjectName(QStringLiteral("rbItemsFirst"));
    auto* choices = new QVBoxLayout(group);
    choices->addWidget(m_packsFirst);
    choices->addWidget(itemsFirst);
    auto* prepare = new QPushButton(QStringLiteral("Подготовить"));
    prepare->setObjectName(QStringLiteral("btnPrepare"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(group);
    lay->addWidget(prepare);
    connect(prepare, &QPushButton::clicked, this, &TAgregatForm::prepare);
}

void TAgregatForm::prepare()
{
    const QVector<QStringList> sequence = circulation::printSequence(m_table, m_packsFirst->isChecked());
    QVector<QStringList> rows;
    rows.reserve(sequence.size());
    for (const QStringList& s : sequence)
        rows.append({QString(), s.value(0), s.value(1)});
    // The label run prints the table: it now holds the labels in print order.
    m_table.setKind(QStringLiteral("CZ"));
    m_table.reset(CodeTable::kDefaultHeaders, CodeTable::kDefaultWidths, rows);
    accept();
}
